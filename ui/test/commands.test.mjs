// Every control sends exactly its command with exactly its arguments, the
// start sequence waits for each step, and Escape in a dialog asks to cancel
// while the dialog stays until a view closes it.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { clearCommands, fixtureView, openShown, pushView, sentCommands, settle, setUp } from './harness.mjs';

let env;
before(async () => {
  env = await setUp();
});
after(() => env.close());

const uid = (c) => `${c.repeat(8)}-${c.repeat(4)}-4${c.repeat(3)}-8${c.repeat(3)}-${c.repeat(12)}`;
const button = (page, name, exact = true) => page.getByRole('button', { name, exact });
const tab = (page, label) => page.getByRole('tab', { name: new RegExp('^' + label) });

// [what, fixture or view maker, action, commands expected]
const CASES = [
  ['sign-in sends the trimmed address', 'signIn',
    async (p) => { await p.getByLabel('Adresse e-mail').fill('  claire@example.com '); await p.keyboard.press('Enter'); },
    [['sign_in', { email: 'claire@example.com' }]]],
  ['an address without @ is not sent', 'signIn',
    async (p) => {
      await p.getByLabel('Adresse e-mail').fill('claire.example.com');
      await p.keyboard.press('Enter');
      assert.ok(await button(p, 'Recevoir un code').isDisabled());
    },
    []],
  // The engine neither blocks nor rewrites an address with "@": the client judges it.
  ['addresses the engine would refuse or rewrite are sent as typed', 'signIn',
    async (p) => {
      for (const email of ['camille@', 'zoé@cinema.fr', ' camille@cinéma.fr ']) {
        await p.getByLabel('Adresse e-mail').fill(email);
        await p.keyboard.press('Enter');
        await settle(p);
      }
    },
    [['sign_in', { email: 'camille@' }], ['sign_in', { email: 'zoé@cinema.fr' }], ['sign_in', { email: 'camille@cinéma.fr' }]]],
  ['the invitation form sends such addresses as typed too', 'account',
    async (p) => {
      for (const email of ['camille@', 'camille@cinéma.fr ']) {
        await p.getByLabel('Adresse e-mail à inviter').fill(email);
        await p.keyboard.press('Enter');
        await settle(p);
      }
    },
    [['account_invite_member', { email: 'camille@', role: 'member' }],
      ['account_invite_member', { email: 'camille@cinéma.fr', role: 'member' }]]],
  ['a code typed with a space sends its six digits', 'signInCode',
    async (p) => { await p.getByLabel('Code reçu').fill('123 456'); await button(p, 'Valider').click(); },
    [['verify_code', { code: '123456' }]]],
  ['five digits cannot be sent and no more than seven characters are typed', 'signInCode',
    async (p) => {
      const field = p.getByLabel('Code reçu');
      await field.fill('12345');
      await p.keyboard.press('Enter');
      assert.ok(await button(p, 'Valider').isDisabled());
      await field.fill('');
      await field.pressSequentially('123456789');
      assert.equal(await field.inputValue(), '1234567');
    },
    []],
  ['the restart link empties the code first', 'signInCode',
    async (p) => {
      await p.getByLabel('Code reçu').fill('12');
      await button(p, "Changer d’adresse").click();
      assert.equal(await p.getByLabel('Code reçu').inputValue(), '');
    },
    [['restart_sign_in', {}]]],
  ['a row opens its delivery; refresh, send again and archive', 'list',
    async (p) => {
      await p.locator('.row-main').first().click();
      await button(p, 'Actualiser').click();
      await button(p, 'Renvoyer').click();
      await button(p, 'Archiver').first().click();
    },
    [['open_delivery', { id: uid('1') }], ['refresh', {}], ['send_again', { id: uid('8') }], ['archive', { id: uid('4'), archived: true }]]],
  ['authorisation sections: new upload, fold, abandon', 'listAuthorizations',
    async (p) => {
      await button(p, 'Nouvel envoi').first().click();
      await button(p, 'Replier Cinéma Le Phare — saison 2026').click();
      await button(p, 'Abandonner').click();
      await button(p, "Réessayer l’abandon").click();
    },
    [['new_upload', { id: 'auth-phare' }], ['set_collapsed', { id: 'auth-phare', collapsed: true }],
      ['abandon_upload', { id: uid('a'), confirmed: false }], ['abandon_upload', { id: uid('b'), confirmed: false }]]],
  ['a folded section unfolds', 'listAuthorizationsCollapsed',
    async (p) => { await button(p, 'Déplier Cinéma Le Phare — saison 2026').click(); },
    [['set_collapsed', { id: 'auth-phare', collapsed: false }]]],
  ['the abandon dialog confirms or cancels', 'listAuthorizationsConfirmAbandon',
    async (p) => {
      const dialog = p.getByRole('alertdialog');
      await dialog.getByRole('button', { name: 'Abandonner' }).click();
      await dialog.getByRole('button', { name: 'Annuler' }).click();
    },
    [['abandon_upload', { id: uid('a'), confirmed: true }], ['cancel_abandon', {}]]],
  ['the filter sends the organisation, or null for all', 'listFiltered',
    async (p) => {
      await p.getByLabel('Organisation').selectOption('org-aurore');
      await p.getByLabel('Organisation').selectOption('');
      // It keeps showing the view’s choice.
      assert.equal(await p.getByLabel('Organisation').inputValue(), 'org-heron');
    },
    [['set_filter', { organization: 'org-aurore' }], ['set_filter', { organization: null }]]],
  ['an upload row shares its stored DCP', 'shareableUpload',
    async (p) => { await button(p, 'Partager ce DCP').click(); },
    [['open_share', { dcpId: 'dcp-oiseaux' }]]],
  // While a view is on its way the bar still draws the tab before: a choice
  // of that tab is the person's last one and is asked for too.
  ['tabs: the drawn tab sends nothing; two choices before a view are both sent, the last last', 'dcps',
    async (p) => {
      await tab(p, 'DCP conservés').click();
      await tab(p, 'Envois').click();
      await tab(p, 'DCP conservés').click();
      await tab(p, 'DCP conservés').click();
    },
    [['set_tab', { tab: 'uploads' }], ['set_tab', { tab: 'dcps' }]]],
  // Views of earlier choices arrive after later ones were made: a choice of
  // the tab such a view draws is still sent; the view of the last choice
  // settles the bar.
  ['tabs: a view of an earlier choice leaves the last one standing', 'dcps',
    async (p) => {
      const view = await fixtureView('dcps');
      for (const label of ['Réceptions', 'DCP conservés', 'Réceptions']) await tab(p, label).click();
      await pushView(p, { ...view, tab: 'downloads' });
      await pushView(p, view);
      await tab(p, 'DCP conservés').click();
      await pushView(p, { ...view, tab: 'downloads' });
      await pushView(p, view);
      await tab(p, 'DCP conservés').click();
    },
    [['set_tab', { tab: 'downloads' }], ['set_tab', { tab: 'dcps' }],
      ['set_tab', { tab: 'downloads' }], ['set_tab', { tab: 'dcps' }]]],
  // The view shows the uploads when the tab it holds has left the bar.
  ['tabs: a tab asked for that leaves the bar no longer counts as chosen', 'dcps',
    async (p) => {
      const view = await fixtureView('dcps');
      await tab(p, 'Réceptions').click();
      await pushView(p, { ...view, tabs: view.tabs.filter((entry) => entry.id !== 'downloads'), tab: 'uploads' });
      await tab(p, 'Envois').click();
    },
    [['set_tab', { tab: 'downloads' }]]],
  ['stored DCPs: share, delete, revoke', 'dcps',
    async (p) => {
      await button(p, 'Partager').first().click();
      await button(p, 'Supprimer').first().click();
      await button(p, 'Révoquer').click();
    },
    [['open_share', { dcpId: 'dcp-maree' }], ['delete_dcp', { dcpId: 'dcp-maree', confirmed: false }], ['revoke_share', { id: 'share-1' }]]],
  ['nothing can be started from the DCP list while it is busy', async () => ({ ...(await fixtureView('dcps')), dcpsBusy: true }),
    async (p) => {
      for (const name of ['Partager', 'Supprimer', 'Révoquer']) assert.ok(await button(p, name).first().isDisabled(), name);
    },
    []],
  ['a revocation is retried', 'dcpRetry',
    async (p) => { await button(p, 'Réessayer la révocation').click(); },
    [['revoke_share', { id: 'share-2' }]]],
  ['the delete dialog confirms or cancels', 'dcpDelete',
    async (p) => {
      const dialog = p.getByRole('alertdialog');
      await dialog.getByRole('button', { name: 'Supprimer' }).click();
      await dialog.getByRole('button', { name: 'Annuler' }).click();
    },
    [['delete_dcp', { dcpId: 'dcp-maree', confirmed: true }], ['cancel_delete_dcp', {}]]],
  ['the share form sends every change of the addresses, then the share with its expiry', 'dcpShare',
    async (p) => {
      await p.getByLabel('Adresses e-mail des destinataires').fill('a@x.example b@y.example');
      await p.getByLabel("Date d’expiration").fill('2030-03-31');
      await p.getByLabel('Consignes pour les destinataires').fill('  Salle 2 ');
      await p.getByRole('dialog').getByRole('button', { name: 'Partager' }).click();
      await p.getByRole('dialog').getByRole('button', { name: 'Annuler' }).click();
    },
    [['edit_share_addresses', { text: 'a@x.example b@y.example' }],
      ['share_dcp', { text: 'a@x.example b@y.example', expiresAt: Math.floor(new Date(2030, 2, 31, 23, 59, 59).getTime() / 1000), instructions: '  Salle 2 ' }],
      ['close_share', {}]]],
  ['without a date the expiry is null; untouched instructions are an empty text', 'dcpShare',
    async (p) => { await p.getByRole('dialog').getByRole('button', { name: 'Partager' }).click(); },
    [['share_dcp', { text: '', expiresAt: null, instructions: '' }]]],
  ['the share button is disabled while no address is counted', async () => {
      const view = await fixtureView('dcpShare');
      view.shareForm.addressCount = 0;
      return view;
    },
    async (p) => {
      await p.getByLabel('Adresses e-mail des destinataires').fill('not an address');
      assert.ok(await p.getByRole('dialog').getByRole('button', { name: 'Partager' }).isDisabled());
    },
    [['edit_share_addresses', { text: 'not an address' }]]],
  ['the answered share form only closes', 'dcpShareDone',
    async (p) => { await button(p, 'Fermer').click(); },
    [['close_share', {}]]],
  ['receptions: open, archive, fold a batch', 'receptionsBatch',
    async (p) => {
      await button(p, 'Replier La Marée haute — Les Films du Héron').click();
      await p.locator('.nested .row-main').first().click();
    },
    [['set_collapsed', { id: 'batch-1', collapsed: true }], ['open_download', { id: uid('1') }]]],
  ['a reception is archived', 'receptions',
    async (p) => { await button(p, 'Archiver').first().click(); },
    [['archive', { id: uid('f'), archived: true }]]],
  ['archives: restore', 'archives',
    async (p) => { await button(p, 'Désarchiver').first().click(); },
    [['archive', { id: uid('7'), archived: false }]]],
  ['sidebar and footer', async () => ({ ...(await fixtureView('listEmailOnly')), footer: { ...(await fixtureView('list')).footer, offer: 'Version 1.2 disponible' } }),
    async (p) => {
      await button(p, /^Archives/, false).click();
      await p.locator('.account-button').click();
      await button(p, 'Créer une organisation').click();
      await button(p, 'Plus tard').click();
      await p.locator('.footer-toggle').click();
      await button(p, 'Rechercher des mises à jour').click();
    },
    [['open_archives', {}], ['open_account', {}], ['open_account_to_create', {}], ['dismiss_offer', {}], ['check_updates', {}]]],
  ['the back button', 'folderReady',
    async (p) => { await button(p, '← Retour à la liste').click(); },
    [['back_to_list', {}]]],
  ['the folder panel chooses and asks to switch the check', 'folderReady',
    async (p) => {
      await button(p, 'Changer de dossier').click();
      const box = p.getByRole('checkbox');
      await box.click();
      assert.ok(await box.isChecked(), 'the box shows the view until the next view');
    },
    [['choose_folder', {}], ['set_source_check', { enabled: false }]]],
  ['transfer pause and resume', 'transfer',
    async (p) => { await button(p, 'Mettre en pause').click(); },
    [['pause', {}]]],
  ['a paused transfer resumes', 'paused',
    async (p) => { await button(p, 'Reprendre').click(); },
    [['start', {}]]],
  ['a refused source: another folder or again', 'refusedSource',
    async (p) => {
      await button(p, 'Choisir un autre dossier').click();
      await button(p, 'Réessayer').click();
    },
    [['choose_folder', {}], ['start', {}]]],
  ['a refusal at arrival is sent again with a null id', 'refusedArrivalAgain',
    async (p) => { await button(p, 'Renvoyer').click(); },
    [['send_again', { id: null }]]],
  ['download: choose a destination', 'downloadChoose',
    async (p) => { await button(p, 'Choisir un dossier').click(); },
    [['choose_download_folder', {}]]],
  ['download: start', 'downloadReady',
    async (p) => { await button(p, 'Télécharger').click(); },
    [['start_download', {}]]],
  ['download: pause', 'downloadWaiting',
    async (p) => { await button(p, 'Mettre en pause').click(); },
    [['pause_download', {}]]],
  ['download: show the folder', 'downloadDone',
    async (p) => { await button(p, 'Ouvrir le dossier').click(); },
    [['reveal_folder', { id: uid('c') }]]],
  ['the existing-folder dialog', 'downloadExisting',
    async (p) => {
      await button(p, 'Créer un nouveau dossier à côté').click();
      await button(p, 'Reprendre dans ce dossier').click();
      await button(p, 'Annuler').click();
    },
    [['write_beside', {}], ['resume_existing', {}], ['cancel_download_choice', {}]]],
  ['account: sign out, name, language, invitation, organisations', 'account',
    async (p) => {
      await button(p, 'Se déconnecter').click();
      await p.getByLabel('Votre nom').fill('  Claire Roy ');
      await button(p, 'Enregistrer').click();
      await p.getByLabel("Langue de l’interface").selectOption('en');
      await button(p, 'Rejoindre').click();
      await p.locator('.organization', { hasText: 'Distribution Aurore' }).click();
      await p.getByLabel('Nom de la nouvelle organisation').fill(' Cinéclub ');
      await button(p, 'Créer').click();
      assert.equal(await p.getByLabel('Nom de la nouvelle organisation').inputValue(), '');
    },
    [['sign_out', {}], ['account_rename', { name: 'Claire Roy' }], ['account_set_language', { locale: 'en' }],
      ['account_accept_invitation', { id: 'inv-2' }], ['account_select_organization', { id: 'org-aurore' }],
      ['account_create_organization', { name: 'Cinéclub' }]]],
  ['account: members, invitations and organisation name', 'account',
    async (p) => {
      await button(p, "Quitter l’organisation").click();
      await p.getByLabel('Rôle de marc.delorme@films-du-heron.example').selectOption('admin');
      await button(p, 'Retirer').click();
      await button(p, 'Annuler').click();
      await p.getByLabel('Adresse e-mail à inviter').fill(' lea@example.com ');
      await p.getByLabel('Rôle', { exact: true }).selectOption('admin');
      await button(p, 'Inviter').click();
      assert.equal(await p.getByLabel('Adresse e-mail à inviter').inputValue(), '');
      assert.equal(await p.getByLabel('Rôle', { exact: true }).inputValue(), 'admin');
      await p.getByLabel("Nom de l’organisation").fill('Films du Héron ');
      await button(p, 'Renommer').click();
    },
    [['account_leave_organization', {}], ['account_change_role', { accountId: 'acc-2', role: 'admin' }],
      ['account_remove_member', { accountId: 'acc-2' }], ['account_revoke_invitation', { id: 'inv-1' }],
      ['account_invite_member', { email: 'lea@example.com', role: 'admin' }],
      ['account_rename_organization', { name: 'Films du Héron' }]]],
  ['account: items move by suggestion or selector, not to where they are', 'account',
    async (p) => {
      await button(p, 'Rattacher à Les Films du Héron').first().click();
      await p.getByLabel('Organisation de Cinéma Le Phare — saison 2026').selectOption('org-aurore');
      await p.getByLabel('Organisation de Nord Sauvage — Le Grand Écran').selectOption('org-aurore');
    },
    [['account_move_delivery', { id: 'del-1', organization: 'org-heron' }],
      ['account_move_authorization', { id: 'auth-phare', organization: 'org-aurore' }]]],
  // A refused or dropped request leaves the view as it was: the same choice
  // made again is a new request.
  ['account: a choice made again after the view stayed as it was is asked for again', 'account',
    async (p) => {
      const view = await fixtureView('account');
      for (const [label, value] of [
        ['Rôle de marc.delorme@films-du-heron.example', 'admin'],
        ["Langue de l’interface", 'en'],
        ['Organisation de Cinéma Le Phare — saison 2026', 'org-aurore'],
      ]) {
        await p.getByLabel(label).selectOption(value);
        await pushView(p, view);
        await p.getByLabel(label).selectOption(value);
      }
    },
    [['account_change_role', { accountId: 'acc-2', role: 'admin' }], ['account_change_role', { accountId: 'acc-2', role: 'admin' }],
      ['account_set_language', { locale: 'en' }], ['account_set_language', { locale: 'en' }],
      ['account_move_authorization', { id: 'auth-phare', organization: 'org-aurore' }],
      ['account_move_authorization', { id: 'auth-phare', organization: 'org-aurore' }]]],
  ['the list filter chosen again after the view stayed as it was is asked for again', 'listFiltered',
    async (p) => {
      await p.getByLabel('Organisation').selectOption('org-aurore');
      await pushView(p, await fixtureView('listFiltered'));
      await p.getByLabel('Organisation').selectOption('org-aurore');
    },
    [['set_filter', { organization: 'org-aurore' }], ['set_filter', { organization: 'org-aurore' }]]],
  ['account: the own line has no remove link; admins are listed first', 'account',
    async (p) => {
      assert.equal(await button(p, 'Retirer').count(), 1);
      const emails = await p.locator('section', { hasText: 'Membres de' }).locator('.line-text').allInnerTexts();
      assert.match(emails[0], /^claire\.vautrin/);
    },
    []],
];

for (const [what, source, act, expected] of CASES) {
  test(what, async () => {
    const view = typeof source === 'string' ? source : await source();
    const { page, errors, close } = await openShown(env, view);
    try {
      await act(page);
      await settle(page);
      assert.deepEqual(await sentCommands(page), expected);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
}

// Answers the oldest open call of a command once it has been sent.
async function answerWhenSent(page, command, ok) {
  await page.waitForFunction((c) => window.__mock.calls.some((call) => call.command === c && !call.answered), command);
  await page.evaluate(([c, ok]) => window.__mock.answer(c, ok), [command, ok]);
}

test('the start sequence saves a changed title and note, each after the last, then starts', async () => {
  const { page, errors, close } = await openShown(env, 'folderUpload');
  try {
    await page.getByLabel('Titre du DCP').fill('  La Marée haute  ');
    await page.getByLabel('Note pour le destinataire').fill('Nouvelle note');
    await button(page, 'Vérifier et envoyer').click();
    await page.waitForFunction(() => window.__mock.calls.some((c) => c.command === 'save_note'));
    await settle(page);
    // The title differs only by spaces: not saved. The note waits for its answer.
    assert.deepEqual(await sentCommands(page), [['save_note', { note: 'Nouvelle note' }]]);
    await answerWhenSent(page, 'save_note', true);
    await answerWhenSent(page, 'start', true);
    assert.deepEqual(await sentCommands(page), [['save_note', { note: 'Nouvelle note' }], ['start', {}]]);

    // Unchanged fields: only start.
    await clearCommands(page);
    await page.getByLabel('Note pour le destinataire').fill('Version finale validée par la production.');
    await page.getByLabel('Titre du DCP').fill('La Marée haute');
    await button(page, 'Vérifier et envoyer').click();
    await answerWhenSent(page, 'start', true);
    assert.deepEqual(await sentCommands(page), [['start', {}]]);

    // A refused step ends the sequence.
    await clearCommands(page);
    await page.getByLabel('Titre du DCP').fill('Autre titre');
    await page.getByLabel('Note pour le destinataire').fill('Autre note');
    await button(page, 'Vérifier et envoyer').click();
    await answerWhenSent(page, 'save_title', true);
    await answerWhenSent(page, 'save_note', false);
    await settle(page);
    assert.deepEqual(await sentCommands(page), [
      ['save_title', { title: 'Autre titre' }],
      ['save_note', { note: 'Autre note' }],
    ]);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('Escape in each dialog asks to cancel, and the dialog stays until a view closes it', async () => {
  for (const [fixture, role, command, closed] of [
    ['listAuthorizationsConfirmAbandon', 'alertdialog', 'cancel_abandon', { confirmAbandon: null }],
    ['dcpDelete', 'alertdialog', 'cancel_delete_dcp', { confirmDeleteDcp: null }],
    ['dcpShare', 'dialog', 'close_share', { shareForm: null }],
    ['downloadExisting', 'alertdialog', 'cancel_download_choice', null],
  ]) {
    const view = await fixtureView(fixture);
    const { page, errors, close } = await openShown(env, view);
    try {
      const dialog = page.getByRole(role);
      await dialog.waitFor();
      // Focus starts inside the dialog, and the page behind it is inert.
      assert.ok(await dialog.evaluate((d) => d.contains(document.activeElement)), fixture);
      assert.ok(await page.locator('.frame').evaluate((f) => f.inert), fixture);
      await page.keyboard.press('Escape');
      await settle(page);
      assert.deepEqual(await sentCommands(page), [[command, {}]], fixture);
      assert.equal(await dialog.count(), 1, fixture);
      const next = closed ? { ...view, ...closed } : { ...view, card: { ...view.card, existing: null } };
      await page.evaluate((v) => window.__mock.emit('view', v), next);
      await settle(page);
      assert.equal(await dialog.count(), 0, fixture);
      assert.equal(await page.locator('.frame').evaluate((f) => f.inert), false, fixture);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  }
});
