// The view and the artwork as the native side writes them. Every key is
// always present; an absent optional value is null, an empty list is [].
// Field order follows the written documents.

export type Language = 'fr' | 'en' | 'es' | 'de';
export type Screen = 'signIn' | 'list' | 'account' | 'newUpload' | 'delivery' | 'download' | 'archives';
export type StepStatus = 'done' | 'current' | 'upcoming' | 'skippedWarning' | 'skipped' | 'failed';
export type TagTone = 'kind' | 'detail';
export type NoticeTone = 'info' | 'warning' | 'error';
export type SignInStep = 'email' | 'code';
export type BadgeTone = 'active' | 'neutral' | 'warning' | 'success' | 'error';
export type Tab = 'uploads' | 'downloads' | 'dcps';
export type UploadFileState = 'waiting' | 'sending' | 'paused' | 'sent';
export type FileState = 'waiting' | 'pending' | 'downloading' | 'done';
export type DownloadState =
  | 'ready'
  | 'choosingDestination'
  | 'downloading'
  | 'waiting'
  | 'verifying'
  | 'paused'
  | 'interrupted'
  | 'completed'
  | 'revoked'
  | 'expired'
  | 'importFailed';

export interface Identity {
  name: string;
  environment: string | null;
}

export interface Step {
  number: number;
  label: string;
  status: StepStatus;
}

export interface Tag {
  text: string;
  tone: TagTone;
}

export interface FilmDetails {
  title: string | null;
  distributorName: string | null;
  instructions: string | null;
  tags: Tag[];
  cpls: string[];
  note: string | null;
  details: string | null;
}

export interface Footer {
  version: string;
  build: string | null;
  updateStatus: string;
  canCheckUpdates: boolean;
  offer: string | null;
}

export interface Notice {
  tone: NoticeTone;
  text: string;
}

export interface ListTexts {
  title: string;
  account: string;
  allOrganizations: string;
  back: string;
  empty: string;
  cancel: string;
  newUpload: string;
  confirmAbandonTitle: string;
  confirmAbandonMessage: string;
  confirmAbandon: string;
}

export interface TextField {
  label: string;
  placeholder: string;
  value: string;
  max: number;
  editable: boolean;
}

export interface SignInCard {
  kind: 'signIn';
  email: string;
  step: SignInStep;
  error: string | null;
  attemptsLeft: number | null;
  busy: boolean;
}

export interface EmptyCard {
  kind: 'empty';
}

export interface FolderCard {
  kind: 'folder';
  folder: string | null;
  sourceCheck: boolean;
  canChoose: boolean;
  canToggle: boolean;
  startLabel: string;
  canStart: boolean;
  warning: string | null;
  status: Notice | null;
  cloud: Notice | null;
  note: TextField | null;
  title: TextField | null;
}

export interface UploadFileRow {
  name: string;
  sizeLabel: string;
  fraction: number | null;
  moving: boolean;
  state: UploadFileState;
}

export interface TransferView {
  title: string;
  folder: string;
  percent: number | null;
  fraction: number | null;
  sizeLabel: string;
  rate: string | null;
  detailLabel: string | null;
  remaining: string | null;
  status: string | null;
  notice: Notice | null;
  files: UploadFileRow[];
  filesFolded: boolean;
  canPause: boolean;
  canResume: boolean;
  resumeLabel: string;
  pausing: boolean;
  moving: boolean;
  ignored: Notice | null;
  cloud: Notice | null;
}

export interface OrganizationRow {
  id: string;
  name: string;
  personal: boolean;
  admin: boolean;
  roleLabel: string;
}

export interface MemberRow {
  accountId: string;
  email: string;
  role: string;
  roleLabel: string;
  me: boolean;
}

export interface InvitationRow {
  id: string;
  email: string;
  roleLabel: string;
  expires: string | null;
}

export interface ReceivedInvitation {
  id: string;
  organization: string;
  invitedBy: string | null;
}

export interface OrganizationOption {
  id: string;
  name: string;
}

export interface AccountItemRow {
  id: string;
  title: string;
  organizationId: string;
  organization: string;
  suggestion: OrganizationOption | null;
}

export interface LanguageOption {
  locale: Language;
  name: string;
}

export interface AccountView {
  email: string;
  device: string;
  organizations: OrganizationRow[];
  selected: string | null;
  members: MemberRow[];
  invitations: InvitationRow[];
  pendingMemberInvitations: ReceivedInvitation[];
  deliveries: AccountItemRow[];
  authorizations: AccountItemRow[];
  canManage: boolean;
  canLeave: boolean;
  busy: boolean;
  notice: Notice | null;
  name: string | null;
  focusCreate: number;
  locale: Language;
  languages: LanguageOption[];
}

export interface CplRow {
  title: string;
  duration: string | null;
}

export interface FileRow {
  path: string;
  size: number;
  sizeLabel: string;
  fraction: number | null;
  state: FileState;
}

export interface ExistingDownload {
  path: string;
  resumable: boolean;
}

export interface DownloadView {
  id: string;
  title: string;
  film: string | null;
  distributor: string | null;
  sender: string | null;
  sizeLabel: string;
  cpls: CplRow[];
  destination: string | null;
  files: FileRow[];
  percent: number | null;
  verifiedLabel: string | null;
  etaSeconds: number | null;
  phase: DownloadState;
  missingBytes: number | null;
  existing: ExistingDownload | null;
  notice: Notice | null;
  busy: boolean;
  canChoose: boolean;
  canStart: boolean;
  canPause: boolean;
  canReveal: boolean;
}

export interface ArrivalCard {
  kind: 'arrival';
  folder: string;
  message: string;
  percent: number | null;
  fraction: number | null;
  sizeLabel: string | null;
}

export interface RefusedCard {
  kind: 'refused';
  title: string;
  message: string;
  folder: string | null;
  canRetry: boolean;
  canChoose: boolean;
  canSendAgain: boolean;
}

export type TransferCard = { kind: 'transfer' } & TransferView;
export type AccountCard = { kind: 'account' } & AccountView;
export type DownloadCard = { kind: 'download' } & DownloadView;

export type Card =
  | SignInCard
  | EmptyCard
  | FolderCard
  | TransferCard
  | AccountCard
  | DownloadCard
  | ArrivalCard
  | RefusedCard;

export interface UploadCard {
  id: string;
  title: string;
  recipient: string;
  organization: string | null;
  posterKey: string | null;
  tags: Tag[];
  statusLabel: string;
  tone: BadgeTone;
  percent: number | null;
  fraction: number | null;
  moving: boolean;
  canRemove: boolean;
  removeNeedsConfirm: boolean;
  abandon: string | null;
  shareDcpId: string | null;
  sendAgain: string | null;
  canArchive: boolean;
}

export interface AuthorizationCard {
  id: string;
  title: string;
  partner: string;
  quota: string;
  expires: string | null;
  instructions: string | null;
  organization: string | null;
  stateLabel: string | null;
  dcpKind: string | null;
  canNewUpload: boolean;
  unavailableReason: string | null;
  uploads: UploadCard[];
  collapsed: boolean;
  summary: string | null;
}

export type ReceptionBadge =
  | { kind: 'preparing'; percent: number }
  | { kind: 'ready' }
  | { kind: 'downloading'; percent: number | null }
  | { kind: 'verifying'; percent: number | null }
  | { kind: 'paused'; percent: number | null }
  | { kind: 'downloaded'; at: string | null }
  | { kind: 'expired' }
  | { kind: 'revoked' };

export interface ReceptionCard {
  id: string;
  title: string;
  sender: string;
  viaOrvanta: boolean;
  posterKey: string | null;
  totalBytes: number;
  sizeLabel: string;
  expiresAt: string | null;
  instructions: string | null;
  badge: ReceptionBadge;
  statusLabel: string;
  tone: BadgeTone;
  percent: number | null;
  batchId: string | null;
  film: string | null;
  distributor: string | null;
  cpls: CplRow[];
  canArchive: boolean;
}

export interface ShareRow {
  id: string;
  recipientEmail: string;
  state: string;
  statusLabel: string;
  tone: BadgeTone;
  expiresAt: string | null;
  completedAt: string | null;
  revoked: boolean;
  canRevoke: boolean;
  retryRevoke: boolean;
}

export interface DcpRow {
  dcpId: string;
  title: string;
  totalBytes: number;
  sizeLabel: string;
  receivedAt: string | null;
  organization: string;
  shares: ShareRow[];
}

export interface ShareForm {
  dcpId: string;
  title: string;
  busy: boolean;
  addressCount: number;
  invalid: string[];
  tooMany: boolean;
  error: string | null;
  accepted: number | null;
  failed: string[];
}

export interface ArchiveRow {
  id: string;
  direction: Tab;
  title: string;
  detail: string;
  organizationId: string | null;
  organization: string | null;
  statusLabel: string;
  tone: BadgeTone;
  busy: boolean;
}

export interface TabEntry {
  id: Tab;
  label: string;
  count: number;
}

export interface AccountSummary {
  name: string | null;
  email: string;
  initials: string;
  organization: string | null;
  moreOrganizations: string | null;
  organizationsTitle: string | null;
  createOrganization: string | null;
  title: string;
}

export interface View {
  locale: Language;
  screen: Screen;
  windowTitle: string;
  identity: Identity;
  steps: Step[];
  film: FilmDetails | null;
  card: Card;
  footer: Footer;
  artworkGeneration: number;
  transfers: UploadCard[];
  authorizations: AuthorizationCard[];
  summary: string[];
  canGoBack: boolean;
  confirmRemove: string | null;
  confirmAbandon: string | null;
  listNotice: Notice | null;
  texts: ListTexts;
  organizations: OrganizationOption[];
  filter: string | null;
  signedIn: boolean;
  account: AccountSummary | null;
  tabs: TabEntry[];
  tab: Tab;
  receptions: ReceptionCard[];
  dcps: DcpRow[];
  dcpsBusy: boolean;
  shareForm: ShareForm | null;
  confirmDeleteDcp: string | null;
  collapsed: string[];
  archives: ArchiveRow[];
}

export interface ArtworkImage {
  key: string;
  image: string;
}

export interface Artwork {
  generation: number;
  logo: string | null;
  poster: string | null;
  distributorLogo: string | null;
  thumbnails: ArtworkImage[];
}

// What the screens receive instead of the raw artwork.
export interface ShownImages {
  logo: string | null;
  poster: string | null;
  distributorLogo: string | null;
  thumbnails: ArtworkImage[];
}
