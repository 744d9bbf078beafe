// The sign-in panel and the account panel.

import { useContext, useEffect, useRef, useState } from 'preact/hooks';
import { commands, type Role } from './commands';
import {
  Button,
  NoticeLine,
  PageTitle,
  SectionBox,
  Select,
  TextLink,
  useFreshOn,
  useId,
} from './elements';
import { adminsFirst } from './logic';
import { LocaleContext, splitAroundPlaceholder, useText } from './texts';
import type { AccountItemRow, AccountView, Language, OrganizationRow, SignInCard } from './view';

// An address field the engine neither judges nor rewrites: an address is
// sent as typed (trimmed) and judged by the client, so an accented domain is
// never turned into its ASCII form and no engine bubble blocks the form.
const EMAIL_FIELD = { type: 'text', inputMode: 'email', spellcheck: false, autoCapitalize: 'none' } as const;

export function SignInPanel({ card }: { card: SignInCard }) {
  const t = useText();
  const locale = useContext(LocaleContext);
  // The field starts with the view's address (remembered, or prefilled by a
  // link); a view that brings another address than the last one replaces
  // what was typed, one that brings the same address again leaves it.
  const [email, setEmail] = useFreshOn(card.email, () => card.email);
  const [code, setCode] = useState('');
  const fieldId = useId('sign-in');
  const codeStep = card.step === 'code';
  const digits = code.replace(/[^0-9]/g, '');
  const acceptable = codeStep ? digits.length === 6 : email.trim().includes('@');

  const submit = (event: Event) => {
    event.preventDefault();
    if (!acceptable || card.busy) return;
    if (codeStep) commands.verifyCode(digits);
    else commands.signIn(email.trim());
  };

  const [before, after] = splitAroundPlaceholder(locale, 'ui.sign_in.code_sent', 'email');
  return (
    <div class="screen sign-in">
      <PageTitle>{t('ui.sign_in.title')}</PageTitle>
      <form class="box sign-in-form" onSubmit={submit}>
        {codeStep ? (
          <>
            <p class="help">
              {before}
              <strong>{card.email}</strong>
              {after}
            </p>
            <label class="label" for={fieldId}>
              {t('ui.sign_in.code_label')}
            </label>
            <input
              id={fieldId}
              class="field code-field"
              type="text"
              inputMode="numeric"
              autoComplete="one-time-code"
              placeholder="123456"
              maxLength={7}
              disabled={card.busy}
              value={code}
              onInput={(event) => setCode(event.currentTarget.value)}
            />
          </>
        ) : (
          <>
            <p class="help">{t('ui.sign_in.email_help')}</p>
            <label class="label" for={fieldId}>
              {t('ui.sign_in.email_label')}
            </label>
            <input
              id={fieldId}
              class="field"
              {...EMAIL_FIELD}
              autoComplete="email"
              placeholder={t('ui.sign_in.email_placeholder')}
              disabled={card.busy}
              value={email}
              onInput={(event) => setEmail(event.currentTarget.value)}
            />
          </>
        )}
        <div class="actions">
          {codeStep && (
            <TextLink
              disabled={card.busy}
              onClick={() => {
                setCode('');
                commands.restartSignIn();
              }}
            >
              {t('ui.sign_in.restart')}
            </TextLink>
          )}
          <Button type="submit" disabled={!acceptable || card.busy}>
            {t(codeStep ? 'ui.sign_in.submit_code' : 'ui.sign_in.request_code')}
          </Button>
        </div>
      </form>
      {card.error !== null && <NoticeLine notice={{ tone: 'error', text: card.error }} />}
    </div>
  );
}

export function AccountPanel({ card }: { card: AccountView }) {
  const t = useText();
  const busy = card.busy;
  const selected = card.organizations.find((organization) => organization.id === card.selected) ?? null;
  return (
    <div class="screen account">
      <PageTitle>{t('account.title')}</PageTitle>
      {card.notice && <NoticeLine notice={card.notice} />}
      <SectionBox>
        <div class="head-row">
          <div class="account-email-line">{card.email}</div>
          <Button variant="secondary" disabled={busy} onClick={() => commands.signOut()}>
            {t('ui.account.sign_out')}
          </Button>
        </div>
        <div class="muted small-line">{t('ui.account.device', { device: card.device })}</div>
        <AccountNameForm name={card.name} busy={busy} />
        <LanguageSelector card={card} />
      </SectionBox>
      {card.pendingMemberInvitations.length > 0 && (
        <SectionBox title={t('ui.account.pending_invitations')}>
          <ul class="plain-list">
            {card.pendingMemberInvitations.map((invitation) => (
              <li key={invitation.id} class="line">
                <span class="line-text">
                  {invitation.organization}
                  {invitation.invitedBy !== null && (
                    <span class="muted"> {t('ui.account.invited_by', { name: invitation.invitedBy })}</span>
                  )}
                </span>
                <Button variant="compact" disabled={busy} onClick={() => commands.acceptInvitation(invitation.id)}>
                  {t('ui.account.join')}
                </Button>
              </li>
            ))}
          </ul>
        </SectionBox>
      )}
      <SectionBox title={t('ui.account.organizations')}>
        <div class="organizations">
          {card.organizations.map((organization) => (
            <button
              key={organization.id}
              type="button"
              class="organization"
              aria-pressed={organization.id === card.selected}
              disabled={busy}
              onClick={() => commands.selectOrganization(organization.id)}
            >
              <span>{organization.name}</span>
              <span class="muted small">{organization.roleLabel}</span>
            </button>
          ))}
        </div>
        <CreateOrganizationForm busy={busy} focusCreate={card.focusCreate} />
      </SectionBox>
      {selected && !selected.personal && <MembersSection key={selected.id} card={card} organization={selected} />}
      {card.deliveries.length > 0 && (
        <MovableList
          title={t('ui.account.deliveries')}
          items={card.deliveries}
          card={card}
          move={commands.moveDelivery}
        />
      )}
      {card.authorizations.length > 0 && (
        <MovableList
          title={t('ui.account.authorizations')}
          items={card.authorizations}
          card={card}
          move={commands.moveAuthorization}
        />
      )}
    </div>
  );
}

function AccountNameForm(props: { name: string | null; busy: boolean }) {
  const t = useText();
  const current = props.name ?? '';
  // A new name from the view (after a rename) starts the form afresh.
  const [typed, setTyped] = useFreshOn(props.name, () => current);
  const fieldId = useId('account-name');
  const changed = typed.trim() !== current;
  return (
    <form
      class="inline-form"
      onSubmit={(event) => {
        event.preventDefault();
        if (changed && !props.busy) commands.renameAccount(typed.trim());
      }}
    >
      <label class="label" for={fieldId}>
        {t('ui.account.your_name')}
      </label>
      <div class="inline-row">
        <input
          id={fieldId}
          class="field field-compact"
          type="text"
          placeholder={t('ui.account.name_placeholder')}
          maxLength={120}
          disabled={props.busy}
          value={typed}
          onInput={(event) => setTyped(event.currentTarget.value)}
        />
        <Button type="submit" variant="secondary" disabled={props.busy || !changed}>
          {t('ui.account.save')}
        </Button>
      </div>
    </form>
  );
}

function LanguageSelector({ card }: { card: AccountView }) {
  const t = useText();
  const id = useId('language');
  return (
    <div class="field-block">
      <label class="label" for={id}>
        {t('ui.account.language')}
      </label>
      <Select
        id={id}
        class="select-tall language"
        label={t('ui.account.language')}
        value={card.locale}
        disabled={card.busy}
        onRequest={(value) => commands.setLanguage(value as Language)}
      >
        {card.languages.map((language) => (
          <option key={language.locale} value={language.locale} lang={language.locale}>
            {language.name}
          </option>
        ))}
      </Select>
    </div>
  );
}

function CreateOrganizationForm(props: { busy: boolean; focusCreate: number }) {
  const t = useText();
  const [name, setName] = useState('');
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (props.focusCreate > 0) field.current?.focus();
  }, [props.focusCreate]);
  return (
    <form
      class="inline-row"
      onSubmit={(event) => {
        event.preventDefault();
        if (props.busy || name.trim() === '') return;
        commands.createOrganization(name.trim());
        setName('');
      }}
    >
      <input
        ref={field}
        class="field field-compact"
        type="text"
        aria-label={t('ui.account.new_organization')}
        placeholder={t('ui.account.new_organization')}
        disabled={props.busy}
        value={name}
        onInput={(event) => setName(event.currentTarget.value)}
      />
      <Button type="submit" variant="secondary" disabled={props.busy || name.trim() === ''}>
        {t('ui.account.create')}
      </Button>
    </form>
  );
}

function MembersSection(props: { card: AccountView; organization: OrganizationRow }) {
  const { card, organization } = props;
  const t = useText();
  const busy = card.busy;
  const [inviteEmail, setInviteEmail] = useState('');
  const [inviteRole, setInviteRole] = useState<Role>('member');
  const [newName, setNewName] = useState(organization.name);
  const inviteId = useId('invite');
  const renameId = useId('rename');
  const canInvite = inviteEmail.trim().includes('@');
  const renamed = newName.trim();
  const canRename = renamed !== '' && renamed !== organization.name;

  return (
    <SectionBox>
      <div class="head-row">
        <h2 class="head-title">{t('ui.account.members_of', { name: organization.name })}</h2>
        {card.canLeave && (
          <div class="head-actions">
            <TextLink disabled={busy} onClick={() => commands.leaveOrganization()}>
              {t('ui.account.leave')}
            </TextLink>
          </div>
        )}
      </div>
      <ul class="plain-list">
        {adminsFirst(card.members).map((member) => (
          <li key={member.accountId} class="line">
            <span class="line-text ellipsis" title={member.email}>
              {member.email}
              {member.me && <span class="muted"> {t('ui.account.you')}</span>}
            </span>
            {card.canManage ? (
              <>
                <Select
                  class="select-compact"
                  label={t('ui.account.role_of', { email: member.email })}
                  value={member.role}
                  disabled={busy}
                  onRequest={(role) => commands.changeRole(member.accountId, role as Role)}
                >
                  <option value="member">{t('role.member')}</option>
                  <option value="admin">{t('role.admin')}</option>
                </Select>
                {!member.me && (
                  <TextLink disabled={busy} onClick={() => commands.removeMember(member.accountId)}>
                    {t('ui.account.remove')}
                  </TextLink>
                )}
              </>
            ) : (
              <span class="muted small">{member.roleLabel}</span>
            )}
          </li>
        ))}
        {card.invitations.map((invitation) => (
          <li key={invitation.id} class="line">
            <span class="line-text muted">
              {[invitation.email, invitation.roleLabel, t('ui.account.invitation_sent'), invitation.expires]
                .filter((part) => part !== null)
                .join(' · ')}
            </span>
            {card.canManage && (
              <TextLink disabled={busy} onClick={() => commands.revokeInvitation(invitation.id)}>
                {t('ui.account.cancel')}
              </TextLink>
            )}
          </li>
        ))}
      </ul>
      {card.canManage ? (
        <>
          <form
            class="inline-form"
            onSubmit={(event) => {
              event.preventDefault();
              if (busy || !canInvite) return;
              commands.inviteMember(inviteEmail.trim(), inviteRole);
              setInviteEmail('');
            }}
          >
            <label class="label" for={inviteId}>
              {t('ui.account.invite_email')}
            </label>
            <div class="inline-row">
              <input
                id={inviteId}
                class="field field-compact"
                {...EMAIL_FIELD}
                placeholder={t('ui.account.invite_email')}
                disabled={busy}
                value={inviteEmail}
                onInput={(event) => setInviteEmail(event.currentTarget.value)}
              />
              <select
                class="select select-compact"
                aria-label={t('ui.account.invite_role')}
                disabled={busy}
                value={inviteRole}
                onChange={(event) => setInviteRole(event.currentTarget.value as Role)}
              >
                <option value="member">{t('role.member')}</option>
                <option value="admin">{t('role.admin')}</option>
              </select>
              <Button type="submit" disabled={busy || !canInvite}>
                {t('ui.account.invite')}
              </Button>
            </div>
          </form>
          <form
            class="inline-form"
            onSubmit={(event) => {
              event.preventDefault();
              if (!busy && canRename) commands.renameOrganization(renamed);
            }}
          >
            <label class="label" for={renameId}>
              {t('ui.account.organization_name')}
            </label>
            <div class="inline-row">
              <input
                id={renameId}
                class="field field-compact"
                type="text"
                disabled={busy}
                value={newName}
                onInput={(event) => setNewName(event.currentTarget.value)}
              />
              <Button type="submit" variant="secondary" disabled={busy || !canRename}>
                {t('ui.account.rename')}
              </Button>
            </div>
          </form>
        </>
      ) : (
        <div class="muted small-line">{t('ui.account.admins_only')}</div>
      )}
    </SectionBox>
  );
}

function MovableList(props: {
  title: string;
  items: AccountItemRow[];
  card: AccountView;
  move: (id: string, organization: string) => unknown;
}) {
  const t = useText();
  const busy = props.card.busy;
  return (
    <SectionBox title={props.title}>
      <ul class="plain-list">
        {props.items.map((item) => (
          <li key={item.id} class="line">
            <span class="line-text ellipsis" title={item.title}>
              {item.title}
            </span>
            {item.suggestion !== null && (
              <Button
                variant="compact"
                disabled={busy}
                title={t('ui.account.attach_to', { name: item.suggestion.name })}
                onClick={() => props.move(item.id, item.suggestion!.id)}
              >
                <span class="ellipsis">{t('ui.account.attach_to', { name: item.suggestion.name })}</span>
              </Button>
            )}
            <Select
              class="select-tall"
              label={t('ui.account.organization_of', { title: item.title })}
              value={item.organizationId}
              disabled={busy}
              onRequest={(organization) => {
                if (organization !== item.organizationId) props.move(item.id, organization);
              }}
            >
              {props.card.organizations.map((organization) => (
                <option key={organization.id} value={organization.id}>
                  {organization.name}
                </option>
              ))}
            </Select>
          </li>
        ))}
      </ul>
    </SectionBox>
  );
}
