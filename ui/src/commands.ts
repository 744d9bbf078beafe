// The page's command set: one method per native command, each sending one
// argument object. Replies are ignored everywhere except in the folder
// panel's start sequence, which awaits each step.

import type { Language, Tab } from './view';

type Args = Record<string, unknown>;

function sendCommand(name: string, args: Args = {}): Promise<unknown> {
  const bridge = window.orvantaBridge;
  // Outside the shell commands resolve at once and do nothing.
  if (!bridge) return Promise.resolve(undefined);
  return bridge.invoke(name, args);
}

// Controls ignore the returned promise: a rejected command shows nothing, the
// next view tells. Only the start sequence awaits it.
function send(name: string, args: Args = {}): Promise<unknown> {
  const reply = sendCommand(name, args);
  reply.catch(() => {});
  return reply;
}

export type Role = 'member' | 'admin';

export const commands = {
  signIn: (email: string) => send('sign_in', { email }),
  verifyCode: (code: string) => send('verify_code', { code }),
  openDelivery: (id: string) => send('open_delivery', { id }),
  setFilter: (organization: string | null) => send('set_filter', { organization }),
  renameAccount: (name: string) => send('account_rename', { name }),
  setLanguage: (locale: Language) => send('account_set_language', { locale }),
  selectOrganization: (id: string) => send('account_select_organization', { id }),
  createOrganization: (name: string) => send('account_create_organization', { name }),
  renameOrganization: (name: string) => send('account_rename_organization', { name }),
  inviteMember: (email: string, role: Role) => send('account_invite_member', { email, role }),
  changeRole: (accountId: string, role: Role) => send('account_change_role', { accountId, role }),
  removeMember: (accountId: string) => send('account_remove_member', { accountId }),
  revokeInvitation: (id: string) => send('account_revoke_invitation', { id }),
  acceptInvitation: (id: string) => send('account_accept_invitation', { id }),
  moveDelivery: (id: string, organization: string) => send('account_move_delivery', { id, organization }),
  moveAuthorization: (id: string, organization: string) =>
    send('account_move_authorization', { id, organization }),
  newUpload: (id: string) => send('new_upload', { id }),
  abandonUpload: (id: string, confirmed: boolean) => send('abandon_upload', { id, confirmed }),
  sendAgain: (id: string | null) => send('send_again', { id }),
  openShare: (dcpId: string) => send('open_share', { dcpId }),
  editShareAddresses: (text: string) => send('edit_share_addresses', { text }),
  shareDcp: (text: string, expiresAt: number | null, instructions: string) =>
    send('share_dcp', { text, expiresAt, instructions }),
  revokeShare: (id: string) => send('revoke_share', { id }),
  deleteDcp: (dcpId: string, confirmed: boolean) => send('delete_dcp', { dcpId, confirmed }),
  setSourceCheck: (enabled: boolean) => send('set_source_check', { enabled }),
  saveNote: (note: string) => send('save_note', { note }),
  saveTitle: (title: string) => send('save_title', { title }),
  archive: (id: string, archived: boolean) => send('archive', { id, archived }),
  setTab: (tab: Tab) => send('set_tab', { tab }),
  setCollapsed: (id: string, collapsed: boolean) => send('set_collapsed', { id, collapsed }),
  openDownload: (id: string) => send('open_download', { id }),
  revealFolder: (id: string) => send('reveal_folder', { id }),
  openTransfer: (id: string) => send('open_transfer', { id }),

  restartSignIn: () => send('restart_sign_in'),
  signOut: () => send('sign_out'),
  refresh: () => send('refresh'),
  openAccount: () => send('open_account'),
  openAccountToCreate: () => send('open_account_to_create'),
  leaveOrganization: () => send('account_leave_organization'),
  cancelAbandon: () => send('cancel_abandon'),
  closeShare: () => send('close_share'),
  cancelDeleteDcp: () => send('cancel_delete_dcp'),
  chooseFolder: () => send('choose_folder'),
  start: () => send('start'),
  pause: () => send('pause'),
  checkUpdates: () => send('check_updates'),
  dismissOffer: () => send('dismiss_offer'),
  backToList: () => send('back_to_list'),
  openArchives: () => send('open_archives'),
  chooseDownloadFolder: () => send('choose_download_folder'),
  resumeExisting: () => send('resume_existing'),
  writeBeside: () => send('write_beside'),
  cancelDownloadChoice: () => send('cancel_download_choice'),
  startDownload: () => send('start_download'),
  pauseDownload: () => send('pause_download'),
};

// Saves a changed title and note, then starts; each step waits for the one
// before and a rejection ends the sequence.
export async function startSequence(saves: {
  title: string | null;
  note: string | null;
}): Promise<void> {
  try {
    if (saves.title !== null) await commands.saveTitle(saves.title);
    if (saves.note !== null) await commands.saveNote(saves.note);
    await commands.start();
  } catch {
    // The next view tells the outcome.
  }
}
