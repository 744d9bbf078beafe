// Demo views for looking at every screen outside the desktop shell. All in
// French; people, places and films are made up.

import type { Shown } from './bridge';
import type {
  AccountSummary,
  AccountView,
  ArchiveRow,
  AuthorizationCard,
  Card,
  DcpRow,
  DownloadView,
  FolderCard,
  ReceptionCard,
  ShownImages,
  Step,
  StepStatus,
  TransferView,
  UploadCard,
  UploadFileRow,
  View,
} from './view';

// An id shaped like the service’s: one character repeated.
function uid(c: string): string {
  return `${c.repeat(8)}-${c.repeat(4)}-4${c.repeat(3)}-8${c.repeat(3)}-${c.repeat(12)}`;
}

const GRADIENTS: Array<[string, string]> = [
  ['#16776f', '#112e35'],
  ['#e7a38a', '#a75b44'],
  ['#91c8ba', '#20434a'],
  ['#687775', '#183339'],
  ['#a9bebd', '#456068'],
  ['#dccfc6', '#16776f'],
];

function poster([top, bottom]: [string, string]): string {
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" width="120" height="160" viewBox="0 0 120 160">' +
    `<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="${top}"/>` +
    `<stop offset="1" stop-color="${bottom}"/></linearGradient></defs>` +
    '<rect width="120" height="160" fill="url(#g)"/>' +
    '<circle cx="84" cy="44" r="18" fill="#f5f3ee" fill-opacity="0.8"/></svg>';
  return 'data:image/svg+xml;base64,' + btoa(svg);
}

const POSTERS = GRADIENTS.map(poster);
const LOGO =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';

const kind = (text: string) => ({ text, tone: 'kind' as const });
const detail = (text: string) => ({ text, tone: 'detail' as const });

const UPLOAD_STEPS = ['Invitation', 'Dossier DCP', 'Vérification source', 'Transfert', "Vérification à l’arrivée"];
const DOWNLOAD_STEPS = ['Réception', 'Destination', 'Téléchargement', 'Vérification'];

function steps(labels: string[], statuses: StepStatus[]): Step[] {
  return labels.map((label, index) => ({ number: index + 1, label, status: statuses[index] }));
}

const uploadSteps = (...statuses: StepStatus[]) => steps(UPLOAD_STEPS, statuses);

const ACCOUNT: AccountSummary = {
  name: 'Claire Vautrin',
  email: 'claire.vautrin@films-du-heron.example',
  initials: 'CV',
  organization: 'Les Films du Héron',
  moreOrganizations: null,
  organizationsTitle: 'Les Films du Héron',
  createOrganization: null,
  title: 'Mon compte',
};

const EMPTY: Card = { kind: 'empty' };

const BASE: View = {
  locale: 'fr',
  screen: 'delivery',
  windowTitle: 'Orvanta — Cinéma Le Phare',
  identity: { name: 'Cinéma Le Phare', environment: 'Préproduction' },
  steps: uploadSteps('done', 'current', 'upcoming', 'upcoming', 'upcoming'),
  film: {
    title: 'La Marée haute',
    distributorName: 'Les Films du Héron',
    instructions: 'Livraison avant le mardi 12 h, séance de presse le mercredi.',
    tags: [kind('FTR'), detail('VF · ST anglais'), detail('1 h 48'), detail('182,4 Go')],
    cpls: [],
    note: null,
    details: null,
  },
  card: EMPTY,
  footer: {
    version: 'Version 1.1.1',
    build: 'Build 2026.12.07-a3f9',
    updateStatus: 'Orvanta est à jour.',
    canCheckUpdates: true,
    offer: null,
  },
  artworkGeneration: 1,
  transfers: [],
  authorizations: [],
  summary: [],
  canGoBack: true,
  confirmRemove: null,
  confirmAbandon: null,
  listNotice: null,
  texts: {
    title: 'Transferts',
    account: 'Mon compte',
    allOrganizations: 'Toutes les organisations',
    back: '← Retour à la liste',
    empty: 'Aucun transfert pour le moment.',
    cancel: 'Annuler',
    newUpload: 'Nouvel envoi',
    confirmAbandonTitle: 'Abandonner cet envoi ?',
    confirmAbandonMessage: 'La livraison et les parties déjà envoyées seront supprimées.',
    confirmAbandon: 'Abandonner',
  },
  organizations: [],
  filter: null,
  signedIn: true,
  account: ACCOUNT,
  tabs: [],
  tab: 'uploads',
  receptions: [],
  dcps: [],
  dcpsBusy: false,
  shareForm: null,
  confirmDeleteDcp: null,
  collapsed: [],
  archives: [],
};

const LIST_BASE: View = {
  ...BASE,
  screen: 'list',
  windowTitle: 'Orvanta',
  identity: { name: 'Orvanta', environment: 'Préproduction' },
  steps: [],
  film: null,
  canGoBack: false,
};

function upload(id: string, title: string, recipient: string, rest: Partial<UploadCard>): UploadCard {
  return {
    id,
    title,
    recipient,
    organization: 'Les Films du Héron',
    posterKey: 'upload-' + id[0],
    tags: [kind('FTR'), detail('182,4 Go')],
    statusLabel: 'Envoi en cours',
    tone: 'active',
    percent: null,
    fraction: 0,
    moving: false,
    canRemove: false,
    removeNeedsConfirm: false,
    abandon: null,
    shareDcpId: null,
    sendAgain: null,
    canArchive: false,
    ...rest,
  };
}

const UPLOADS: UploadCard[] = [
  upload(uid('1'), 'La Marée haute', 'Cinéma Le Phare', { percent: 64, fraction: 0.64, moving: true }),
  upload(uid('2'), 'Les Jours tranquilles', 'Ciné Valmont', {
    statusLabel: 'En attente du réseau',
    tone: 'warning',
    percent: 41,
    fraction: 0.41,
  }),
  upload(uid('3'), 'Nord Sauvage', 'Le Grand Écran', { statusLabel: "Vérification à l’arrivée", tone: 'active' }),
  upload(uid('4'), 'Un été à Port-Louis', 'Cinéma Lumière', {
    statusLabel: 'En pause',
    tone: 'neutral',
    percent: 22,
    fraction: 0.22,
    canArchive: true,
  }),
  upload(uid('5'), 'Le Dernier Bal', 'Studio 28 bis', {
    statusLabel: 'Interrompu',
    tone: 'error',
    percent: 80,
    fraction: 0.8,
  }),
  upload(uid('6'), 'Courts métrages 2026', 'Ciné Valmont', {
    statusLabel: 'À démarrer',
    tone: 'neutral',
    posterKey: null,
    tags: [kind('SHR')],
  }),
  upload(uid('7'), 'Les Oiseaux de passage', 'Le Grand Écran', {
    statusLabel: 'Reçu',
    tone: 'success',
    fraction: 1,
    canArchive: true,
  }),
  upload(uid('8'), 'Bande-annonce hiver', '', {
    statusLabel: 'Refusé',
    tone: 'error',
    posterKey: null,
    organization: null,
    tags: [kind('TLR')],
    sendAgain: 'Renvoyer',
  }),
];

const SUMMARY = ['8 envois', '2 en cours', '1 en pause', '1 interrompu', '1 reçu', '1 refusé'];

const AUTHORIZATIONS: AuthorizationCard[] = [
  {
    id: 'auth-phare',
    title: 'Cinéma Le Phare — saison 2026',
    partner: 'Cinéma Le Phare',
    quota: '7 DCP restants sur 10',
    expires: "Valable jusqu’au 31 décembre 2026",
    instructions: 'Merci de nommer les DCP selon la convention du festival.\nContact : régie technique.',
    organization: 'Les Films du Héron',
    stateLabel: null,
    dcpKind: 'Longs métrages uniquement, 300 Go au plus',
    canNewUpload: true,
    unavailableReason: null,
    uploads: [
      upload(uid('a'), 'La Marée haute', 'Cinéma Le Phare', {
        statusLabel: 'En pause',
        tone: 'neutral',
        percent: 38,
        fraction: 0.38,
        abandon: 'Abandonner',
      }),
      upload(uid('b'), 'Nord Sauvage', 'Cinéma Le Phare', {
        statusLabel: 'Abandon en cours',
        tone: 'warning',
        abandon: "Réessayer l’abandon",
      }),
      upload(uid('c'), 'Les Oiseaux de passage', 'Cinéma Le Phare', {
        statusLabel: 'Reçu',
        tone: 'success',
        fraction: 1,
        canArchive: true,
      }),
    ],
    collapsed: false,
    summary: '3 envois : 1 en pause, 1 en abandon, 1 reçu',
  },
  {
    id: 'auth-valmont',
    title: 'Ciné Valmont — festival',
    partner: 'Ciné Valmont',
    quota: '0 DCP restant sur 3',
    expires: null,
    instructions: null,
    organization: 'Les Films du Héron',
    stateLabel: 'Épuisée',
    dcpKind: null,
    canNewUpload: false,
    unavailableReason: 'Toutes les livraisons de cette autorisation ont été utilisées.',
    uploads: [],
    collapsed: false,
    summary: null,
  },
];

function reception(id: string, title: string, rest: Partial<ReceptionCard>): ReceptionCard {
  return {
    id,
    title,
    sender: 'Les Films du Héron',
    viaOrvanta: true,
    posterKey: 'reception-' + id[0],
    totalBytes: 195_850_000_000,
    sizeLabel: '182,4 Go',
    expiresAt: "jusqu’au 20 décembre 2026",
    instructions: null,
    badge: { kind: 'ready' },
    statusLabel: 'Prêt à télécharger',
    tone: 'active',
    percent: null,
    batchId: null,
    film: null,
    distributor: null,
    cpls: [],
    canArchive: false,
    ...rest,
  };
}

const RECEPTIONS: ReceptionCard[] = [
  reception(uid('c'), 'MAREE-HAUTE_FTR_F_FR-XX', {
    badge: { kind: 'preparing', percent: 35 },
    statusLabel: 'En préparation',
    tone: 'neutral',
    percent: 35,
    film: 'La Marée haute',
    distributor: 'Les Films du Héron',
    cpls: [
      { title: 'MAREE-HAUTE_FTR_F_FR-XX_51_2K', duration: '1 h 48 min' },
      { title: 'MAREE-HAUTE_FTR_F_EN-XX_51_2K', duration: '1 h 48 min' },
    ],
    instructions: 'Clé KDM envoyée séparément.\nProjection à partir du 14 janvier.',
  }),
  reception(uid('d'), 'Les Jours tranquilles', { film: 'Les Jours tranquilles' }),
  reception(uid('e'), 'Nord Sauvage', {
    badge: { kind: 'downloading', percent: 42 },
    statusLabel: 'Téléchargement',
    tone: 'active',
    percent: 42,
  }),
  reception(uid('f'), 'Un été à Port-Louis', {
    badge: { kind: 'downloaded', at: '3 décembre 2026' },
    statusLabel: 'Téléchargé le 3 décembre 2026',
    tone: 'success',
    canArchive: true,
  }),
  reception(uid('9'), 'Le Dernier Bal', {
    badge: { kind: 'expired' },
    statusLabel: 'Expiré',
    tone: 'warning',
    expiresAt: null,
    posterKey: null,
    canArchive: true,
  }),
  reception(uid('0'), 'Bande-annonce hiver', {
    badge: { kind: 'revoked' },
    statusLabel: 'Révoqué',
    tone: 'error',
    sender: 'Distribution Aurore',
    posterKey: null,
    canArchive: true,
  }),
];

const ORGANIZATIONS = [
  { id: 'org-heron', name: 'Les Films du Héron' },
  { id: 'org-aurore', name: 'Distribution Aurore' },
];

const DCPS: DcpRow[] = [
  {
    dcpId: 'dcp-maree',
    title: 'La Marée haute',
    totalBytes: 195_850_000_000,
    sizeLabel: '182,4 Go',
    receivedAt: 'reçu le 2 décembre 2026',
    organization: 'Les Films du Héron',
    shares: [
      {
        id: 'share-1',
        recipientEmail: 'regie@cinema-lephare.example',
        state: 'pending',
        statusLabel: 'En attente',
        tone: 'neutral',
        expiresAt: "jusqu’au 20 décembre 2026",
        completedAt: null,
        revoked: false,
        canRevoke: true,
        retryRevoke: false,
      },
      {
        id: 'share-2',
        recipientEmail: 'projection@cine-valmont.example',
        state: 'completed',
        statusLabel: 'Téléchargé',
        tone: 'success',
        expiresAt: null,
        completedAt: 'téléchargé le 4 décembre 2026',
        revoked: true,
        canRevoke: false,
        retryRevoke: false,
      },
    ],
  },
  {
    dcpId: 'dcp-nord',
    title: 'Nord Sauvage',
    totalBytes: 98_300_000_000,
    sizeLabel: '91,5 Go',
    receivedAt: 'reçu le 28 novembre 2026',
    organization: 'Distribution Aurore',
    shares: [],
  },
];

const ARCHIVES: ArchiveRow[] = [
  {
    id: uid('7'),
    direction: 'uploads',
    title: 'Les Oiseaux de passage',
    detail: 'Le Grand Écran',
    organizationId: 'org-heron',
    organization: 'Les Films du Héron',
    statusLabel: 'Reçu',
    tone: 'success',
    busy: false,
  },
  {
    id: uid('5'),
    direction: 'uploads',
    title: 'ÉTÉ INDIEN',
    detail: 'Ciné Valmont',
    organizationId: 'org-aurore',
    organization: 'Distribution Aurore',
    statusLabel: 'Reçu',
    tone: 'success',
    busy: false,
  },
  {
    id: uid('f'),
    direction: 'downloads',
    title: 'Un été à Port-Louis',
    detail: 'Les Films du Héron',
    organizationId: 'org-heron',
    organization: 'Les Films du Héron',
    statusLabel: 'Téléchargé',
    tone: 'success',
    busy: false,
  },
];

const LANGUAGES: AccountView['languages'] = [
  { locale: 'fr', name: 'Français' },
  { locale: 'en', name: 'English' },
  { locale: 'es', name: 'Español' },
  { locale: 'de', name: 'Deutsch' },
];

const ACCOUNT_VIEW: AccountView = {
  email: 'claire.vautrin@films-du-heron.example',
  device: 'Orvanta 1.1.1 sur linux (x86_64)',
  organizations: [
    { id: 'org-personal', name: 'Espace personnel', personal: true, admin: true, roleLabel: 'Personnel' },
    { id: 'org-heron', name: 'Les Films du Héron', personal: false, admin: true, roleLabel: 'Administrateur' },
    { id: 'org-aurore', name: 'Distribution Aurore', personal: false, admin: false, roleLabel: 'Membre' },
  ],
  selected: 'org-heron',
  members: [
    { accountId: 'acc-2', email: 'marc.delorme@films-du-heron.example', role: 'member', roleLabel: 'Membre', me: false },
    { accountId: 'acc-1', email: 'claire.vautrin@films-du-heron.example', role: 'admin', roleLabel: 'Administrateur', me: true },
  ],
  invitations: [
    { id: 'inv-1', email: 'lea.moreau@films-du-heron.example', roleLabel: 'Membre', expires: 'expire le 21 décembre 2026' },
  ],
  pendingMemberInvitations: [{ id: 'inv-2', organization: 'Collectif Cinéma Nomade', invitedBy: 'Paul Ferrand' }],
  deliveries: [
    {
      id: 'del-1',
      title: 'La Marée haute — Cinéma Le Phare',
      organizationId: 'org-personal',
      organization: 'Espace personnel',
      suggestion: { id: 'org-heron', name: 'Les Films du Héron' },
    },
    {
      id: 'del-2',
      title: 'Nord Sauvage — Le Grand Écran',
      organizationId: 'org-aurore',
      organization: 'Distribution Aurore',
      suggestion: null,
    },
  ],
  authorizations: [
    {
      id: 'auth-phare',
      title: 'Cinéma Le Phare — saison 2026',
      organizationId: 'org-personal',
      organization: 'Espace personnel',
      suggestion: { id: 'org-heron', name: 'Les Films du Héron' },
    },
  ],
  canManage: true,
  canLeave: true,
  busy: false,
  notice: null,
  name: 'Claire Vautrin',
  focusCreate: 0,
  locale: 'fr',
  languages: LANGUAGES,
};

const folder = (rest: Partial<FolderCard>): FolderCard => ({
  kind: 'folder',
  folder: 'D:\\DCP\\MAREE-HAUTE_FTR_F_FR-XX_51_2K_20261201_SMPTE_OV',
  sourceCheck: true,
  canChoose: true,
  canToggle: true,
  startLabel: 'Vérifier et envoyer',
  canStart: true,
  warning: null,
  status: null,
  cloud: null,
  note: null,
  title: null,
  ...rest,
});

const SOURCE_OFF_WARNING =
  "Sans vérification, un fichier manquant ou abîmé ne sera découvert qu’à l’arrivée, après tout le transfert.";

const FILES: UploadFileRow[] = [
  { name: 'ASSETMAP.xml', sizeLabel: '2 Ko', fraction: 1, moving: false, state: 'sent' },
  { name: 'VOLINDEX.xml', sizeLabel: '1 Ko', fraction: 1, moving: false, state: 'sent' },
  { name: 'PKL_7c1e.xml', sizeLabel: '4 Ko', fraction: 1, moving: false, state: 'sent' },
  { name: 'CPL_MAREE-HAUTE_FTR.xml', sizeLabel: '12 Ko', fraction: 1, moving: false, state: 'sent' },
  { name: 'MAREE-HAUTE_r1_video.mxf', sizeLabel: '92,1 Go', fraction: 1, moving: false, state: 'sent' },
  { name: 'MAREE-HAUTE_r2_video.mxf', sizeLabel: '86,9 Go', fraction: 0.31, moving: true, state: 'sending' },
  { name: 'MAREE-HAUTE_audio.mxf', sizeLabel: '3,4 Go', fraction: 0, moving: false, state: 'waiting' },
];

const TRANSFER: TransferView = {
  title: 'Envoi en cours',
  folder: 'D:\\DCP\\MAREE-HAUTE_FTR_F_FR-XX_51_2K_20261201_SMPTE_OV',
  percent: 64,
  fraction: 0.64,
  sizeLabel: '116,7 Go sur 182,4 Go',
  rate: '48,2 Mo/s',
  detailLabel: '5 fichiers sur 7 · 116,7 Go sur 182,4 Go',
  remaining: 'environ 22 min restantes',
  status: 'Gardez le dossier à sa place : l’envoi pourra reprendre après une interruption.',
  notice: null,
  files: FILES,
  filesFolded: false,
  canPause: true,
  canResume: false,
  resumeLabel: 'Reprendre',
  pausing: false,
  moving: true,
  ignored: null,
  cloud: null,
};

const transfer = (rest: Partial<TransferView>): Card => ({ kind: 'transfer', ...TRANSFER, ...rest });

const DOWNLOAD: DownloadView = {
  id: uid('c'),
  title: 'MAREE-HAUTE_FTR_F_FR-XX',
  film: 'La Marée haute',
  distributor: 'Les Films du Héron',
  sender: 'Les Films du Héron',
  sizeLabel: '182,4 Go',
  cpls: RECEPTIONS[0].cpls,
  destination: null,
  files: [],
  percent: null,
  verifiedLabel: null,
  etaSeconds: null,
  phase: 'choosingDestination',
  missingBytes: null,
  existing: null,
  notice: null,
  busy: false,
  canChoose: true,
  canStart: false,
  canPause: false,
  canReveal: false,
};

const DESTINATION = '/home/projection/DCP';
const DOWNLOAD_FILES: DownloadView['files'] = [
  { path: 'ASSETMAP.xml', size: 2048, sizeLabel: '2 Ko', fraction: 1, state: 'done' },
  { path: 'MAREE-HAUTE_r1_video.mxf', size: 98_900_000_000, sizeLabel: '92,1 Go', fraction: 0.58, state: 'downloading' },
  { path: 'MAREE-HAUTE_r2_video.mxf', size: 93_300_000_000, sizeLabel: '86,9 Go', fraction: 0, state: 'pending' },
  { path: 'MAREE-HAUTE_audio.mxf', size: 3_650_000_000, sizeLabel: '3,4 Go', fraction: 0, state: 'pending' },
];

function download(rest: Partial<DownloadView>, statuses: StepStatus[]): Partial<View> {
  return {
    screen: 'download',
    identity: { name: 'Les Films du Héron', environment: 'Préproduction' },
    steps: steps(DOWNLOAD_STEPS, statuses),
    film: null,
    card: { kind: 'download', ...DOWNLOAD, ...rest },
  };
}

const refused = (title: string, message: string, rest: Partial<Extract<Card, { kind: 'refused' }>>): Card => ({
  kind: 'refused',
  title,
  message,
  folder: TRANSFER.folder,
  canRetry: false,
  canChoose: false,
  canSendAgain: false,
  ...rest,
});

const NEW_UPLOAD: Partial<View> = {
  screen: 'newUpload',
  identity: { name: 'Cinéma Le Phare', environment: 'Préproduction' },
  film: {
    title: 'Cinéma Le Phare — saison 2026',
    distributorName: null,
    instructions: 'Merci de nommer les DCP selon la convention du festival.',
    tags: [],
    cpls: [],
    note: null,
    details: '7 DCP restants sur 10 · longs métrages, 300 Go au plus',
  },
};

const noteField = (value: string) => ({
  label: 'Note pour le destinataire',
  placeholder: 'Version, contact, consignes…',
  value,
  max: 1000,
  editable: true,
});
const titleField = (value: string, placeholder = 'Titre du film') => ({
  label: 'Titre du DCP',
  placeholder,
  value,
  max: 200,
  editable: true,
});

const uploadsTabs = (selected: 'uploads' | 'downloads' | 'dcps'): Partial<View> => ({
  tabs: [
    { id: 'uploads', label: 'Envois', count: 8 },
    { id: 'downloads', label: 'Réceptions', count: 6 },
    { id: 'dcps', label: 'DCP conservés', count: 2 },
  ],
  tab: selected,
  organizations: ORGANIZATIONS,
});

const dcpsBase: Partial<View> = { ...uploadsTabs('dcps'), transfers: UPLOADS, dcps: DCPS };

const shareForm = (rest: Partial<NonNullable<View['shareForm']>>): Partial<View> => ({
  ...dcpsBase,
  shareForm: {
    dcpId: 'dcp-maree',
    title: 'La Marée haute',
    busy: false,
    addressCount: 3,
    invalid: ['projection@'],
    tooMany: false,
    error: null,
    accepted: null,
    failed: [],
    ...rest,
  },
});

const signIn = (rest: Partial<Extract<Card, { kind: 'signIn' }>>): Partial<View> => ({
  screen: 'signIn',
  windowTitle: 'Orvanta',
  identity: { name: 'Orvanta', environment: 'Préproduction' },
  steps: [],
  film: null,
  canGoBack: false,
  signedIn: false,
  account: null,
  card: { kind: 'signIn', email: '', step: 'email', error: null, attemptsLeft: null, busy: false, ...rest },
});

const account = (rest: Partial<AccountView>, view: Partial<View> = {}): Partial<View> => ({
  screen: 'account',
  identity: { name: 'Orvanta', environment: 'Préproduction' },
  steps: [],
  film: null,
  card: { kind: 'account', ...ACCOUNT_VIEW, ...rest },
  ...view,
});

// Each fixture: the list base or the base view with some fields replaced.
const LIST_FIXTURES: Record<string, Partial<View>> = {
  list: { transfers: UPLOADS, summary: SUMMARY },
  listEmpty: {},
  listAuthorizations: { authorizations: AUTHORIZATIONS, transfers: UPLOADS, summary: SUMMARY },
  listAuthorizationsOnly: {
    authorizations: [AUTHORIZATIONS[0]],
    summary: ['1 autorisation', '3 envois', '1 en pause', '1 en abandon', '1 reçu'],
  },
  listAuthorizationsCollapsed: {
    authorizations: [{ ...AUTHORIZATIONS[0], collapsed: true }, AUTHORIZATIONS[1]],
    transfers: UPLOADS,
    collapsed: ['auth-phare'],
    summary: SUMMARY,
  },
  listAuthorizationsConfirmAbandon: {
    authorizations: AUTHORIZATIONS,
    transfers: UPLOADS,
    summary: SUMMARY,
    confirmAbandon: uid('a'),
  },
  listNotice: {
    transfers: UPLOADS,
    listNotice: { tone: 'warning', text: 'Ce transfert est déjà ouvert dans une autre fenêtre d’Orvanta.' },
  },
  listNoAccess: {
    transfers: UPLOADS,
    listNotice: { tone: 'error', text: "Vous n’avez plus accès à cette livraison. Elle a peut-être été déplacée ou annulée." },
  },
  listFiltered: { transfers: UPLOADS.slice(0, 4), organizations: ORGANIZATIONS, filter: 'org-heron' },
  listOrganizations: { transfers: UPLOADS, organizations: ORGANIZATIONS },
  listEmailOnly: {
    transfers: UPLOADS,
    account: {
      name: null,
      email: 'programmation.regionale.cinemas-independants@festival-lumieres-du-nord.example',
      initials: 'PR',
      organization: null,
      moreOrganizations: null,
      organizationsTitle: null,
      createOrganization: 'Créer une organisation',
      title: 'Mon compte',
    },
  },
  listManyOrganizations: {
    transfers: UPLOADS,
    account: {
      ...ACCOUNT,
      name: 'Marie-Christine de La Tour-Beaumanoir',
      initials: 'ML',
      moreOrganizations: '+2',
      organizationsTitle: 'Les Films du Héron, Distribution Aurore, Collectif Cinéma Nomade',
    },
  },
  shareableUpload: {
    transfers: [{ ...UPLOADS[6], shareDcpId: 'dcp-oiseaux' }],
    summary: ['1 envoi', '1 reçu'],
  },
  archives: { screen: 'archives', archives: ARCHIVES },
  archivesEmpty: { screen: 'archives' },

  dcps: dcpsBase,
  dcpShare: shareForm({ addressCount: 3, invalid: ['projection@'] }),
  dcpShareLimited: shareForm({
    addressCount: 2,
    invalid: [],
    error: 'La limite quotidienne de partages est atteinte. Réessayez demain.',
  }),
  dcpShareDone: shareForm({ accepted: 2, failed: ['ancien.contact@cinema-ferme.example'] }),
  dcpRetry: {
    ...dcpsBase,
    dcps: [
      {
        ...DCPS[0],
        shares: [
          DCPS[0].shares[0],
          { ...DCPS[0].shares[1], statusLabel: 'Révocation en attente', tone: 'warning', retryRevoke: true },
        ],
      },
      DCPS[1],
    ],
  },
  dcpDelete: { ...dcpsBase, confirmDeleteDcp: 'dcp-maree' },

  receptions: { ...uploadsTabs('downloads'), receptions: RECEPTIONS, summary: ['6 réceptions'] },
  receptionsBatch: {
    ...uploadsTabs('downloads'),
    receptions: [
      reception(uid('1'), 'MAREE-HAUTE_FTR_F_FR-XX', { batchId: 'batch-1', film: 'La Marée haute', distributor: 'Les Films du Héron' }),
      reception(uid('2'), 'MAREE-HAUTE_FTR_F_EN-XX', { batchId: 'batch-1', film: 'La Marée haute', distributor: 'Les Films du Héron' }),
      reception(uid('3'), 'MAREE-HAUTE_TLR_F_FR-XX', {
        batchId: 'batch-1',
        film: 'La Marée haute',
        distributor: 'Les Films du Héron',
        sizeLabel: '1,2 Go',
      }),
      RECEPTIONS[2],
    ],
  },
  receptionsBatchCollapsed: {
    ...uploadsTabs('downloads'),
    receptions: [
      reception(uid('1'), 'NORD-SAUVAGE_FTR_F_FR-XX', { batchId: 'batch-2' }),
      reception(uid('2'), 'NORD-SAUVAGE_TLR_F_FR-XX', { batchId: 'batch-2' }),
      RECEPTIONS[1],
    ],
    collapsed: ['batch-2'],
  },
};

const DELIVERY_FIXTURES: Record<string, Partial<View>> = {
  downloadChoose: download({}, ['current', 'upcoming', 'upcoming', 'upcoming']),
  downloadReady: download({ destination: DESTINATION, phase: 'ready', canStart: true }, ['done', 'current', 'upcoming', 'upcoming']),
  downloadNoSpace: download(
    {
      destination: DESTINATION,
      phase: 'ready',
      missingBytes: 41_200_000_000,
      notice: { tone: 'error', text: "Il manque 38,4 Go d’espace libre sur ce disque pour ce DCP." },
    },
    ['done', 'current', 'upcoming', 'upcoming'],
  ),
  downloadExisting: download(
    { destination: DESTINATION, phase: 'ready', existing: { path: DESTINATION + '/MAREE-HAUTE_FTR_F_FR-XX', resumable: true } },
    ['done', 'current', 'upcoming', 'upcoming'],
  ),
  downloadExistingForeign: download(
    { destination: DESTINATION, phase: 'ready', existing: { path: DESTINATION + '/MAREE-HAUTE_FTR_F_FR-XX', resumable: false } },
    ['done', 'current', 'upcoming', 'upcoming'],
  ),
  downloadExistingBusy: download(
    {
      destination: DESTINATION,
      phase: 'ready',
      busy: true,
      existing: { path: DESTINATION + '/MAREE-HAUTE_FTR_F_FR-XX', resumable: true },
    },
    ['done', 'current', 'upcoming', 'upcoming'],
  ),
  downloadWaiting: download(
    {
      destination: DESTINATION,
      phase: 'downloading',
      percent: 42,
      etaSeconds: 720,
      files: DOWNLOAD_FILES,
      canChoose: false,
      canPause: true,
    },
    ['done', 'done', 'current', 'upcoming'],
  ),
  downloadPaused: download(
    {
      destination: DESTINATION,
      phase: 'paused',
      percent: 42,
      // Paused: the file that was coming in keeps its bytes and its state, as
      // the window shows it; its bar stands still with the download's.
      files: DOWNLOAD_FILES,
      canStart: true,
    },
    ['done', 'done', 'current', 'upcoming'],
  ),
  downloadVerifying: download(
    {
      destination: DESTINATION,
      phase: 'verifying',
      percent: 40,
      verifiedLabel: '72,9 Go vérifiés sur 182,4 Go',
      files: DOWNLOAD_FILES.map((file) => ({ ...file, fraction: 1, state: 'done' as const })),
      canChoose: false,
      busy: true,
    },
    ['done', 'done', 'done', 'current'],
  ),
  downloadDone: download(
    { destination: DESTINATION, phase: 'completed', percent: 100, files: DOWNLOAD_FILES, canChoose: false, canReveal: true },
    ['done', 'done', 'done', 'done'],
  ),

  newUpload: { ...NEW_UPLOAD, card: folder({ folder: null, canStart: false, note: noteField(''), title: titleField('') }) },
  newUploadReady: {
    ...NEW_UPLOAD,
    steps: uploadSteps('done', 'done', 'skippedWarning', 'upcoming', 'upcoming'),
    card: folder({
      sourceCheck: false,
      warning: SOURCE_OFF_WARNING,
      startLabel: 'Envoyer sans vérifier',
      note: noteField(''),
      title: titleField('', 'La Marée haute'),
    }),
  },
  newUploadRefused: {
    ...NEW_UPLOAD,
    card: folder({
      canStart: false,
      note: noteField(''),
      title: titleField('La Marée haute'),
      status: { tone: 'error', text: 'Un autre envoi est en cours pour cette autorisation : terminez-le ou abandonnez-le d’abord.' },
    }),
  },
  folderUpload: {
    film: { ...BASE.film!, note: 'Version finale validée par la production.\nSous-titres incrustés.' },
    card: folder({ note: noteField('Version finale validée par la production.'), title: titleField('La Marée haute') }),
  },
  folderEmpty: { card: folder({ folder: null, canStart: false }) },
  folderUnchecked: {
    steps: uploadSteps('done', 'current', 'skippedWarning', 'upcoming', 'upcoming'),
    card: folder({ sourceCheck: false, warning: SOURCE_OFF_WARNING, startLabel: 'Envoyer sans vérifier' }),
  },
  folderReady: { card: folder({ folder: 'E:\\Livraisons\\LA-MAREE-HAUTE_FTR_F_FR-XX_51_2K_VF' }) },
  folderCloud: {
    card: folder({
      folder: 'C:\\Users\\claire\\OneCloud\\DCP\\NORD-SAUVAGE_FTR_F_FR-XX_51_2K',
      cloud: {
        tone: 'warning',
        text: "Certains fichiers de ce dossier ne sont que dans le stockage en ligne. Ils seront téléchargés pendant la vérification, ce qui peut être long.",
      },
    }),
  },
  long: {
    identity: { name: 'Cinémathèque intercommunale des Hauts-de-la-Vallée-du-Grand-Fleuve', environment: 'Préproduction' },
    film: {
      ...BASE.film!,
      title: 'Les Mémoires extraordinaires et parfaitement véridiques d’un gardien de phare sur la côte sauvage',
      distributorName: 'Société Nouvelle de Distribution Cinématographique des Films Indépendants Associés',
      instructions:
        'Livraison avant le mardi 12 h.\nMerci de vérifier les sous-titres.\nContact régie : 01 23 45 67 89.\nAccès quai de déchargement B.',
    },
    card: folder({
      folder:
        'D:\\Projets\\2026\\Distribution\\Festival\\Sélection officielle\\LES-MEMOIRES-EXTRAORDINAIRES_FTR-1_F_FR-XX_FR_51_2K_20261201_SMPTE_OV',
    }),
  },
  noImages: { card: folder({}) },
  filmCpls: {
    film: {
      ...BASE.film!,
      distributorName: null,
      cpls: ['MAREE-HAUTE_FTR_F_FR-XX_51_2K · 1 h 48 min', 'MAREE-HAUTE_FTR_F_EN-XX_51_2K · 1 h 48 min'],
    },
    card: folder({}),
  },

  transfer: { steps: uploadSteps('done', 'done', 'done', 'current', 'upcoming'), card: transfer({}) },
  ignored: {
    steps: uploadSteps('done', 'done', 'done', 'current', 'upcoming'),
    card: transfer({
      ignored: { tone: 'info', text: 'Deux fichiers du dossier ne font pas partie du DCP et ne sont pas envoyés : notes.txt, Thumbs.db.' },
    }),
  },
  scanning: {
    steps: uploadSteps('done', 'done', 'current', 'upcoming', 'upcoming'),
    card: transfer({
      title: 'Vérification du DCP',
      percent: null,
      fraction: 0,
      sizeLabel: '',
      rate: null,
      detailLabel: 'Lecture de CPL_MAREE-HAUTE_FTR.xml',
      remaining: null,
      status: 'Lecture des listes du DCP.',
      files: [],
      canPause: true,
    }),
  },
  sourceHashing: {
    steps: uploadSteps('done', 'done', 'current', 'upcoming', 'upcoming'),
    card: transfer({
      title: 'Vérification du DCP',
      percent: 25,
      fraction: 0.25,
      sizeLabel: '45,6 Go sur 182,4 Go',
      rate: '512,0 Mo/s',
      detailLabel: '2 fichiers sur 7 vérifiés',
      remaining: 'environ 5 min restantes',
      files: FILES.map((file) => ({ ...file, fraction: 0, moving: false, state: 'waiting' as const })),
      filesFolded: true,
    }),
  },
  sourceCloud: {
    steps: uploadSteps('done', 'done', 'current', 'upcoming', 'upcoming'),
    card: transfer({
      title: 'Vérification du DCP',
      percent: 3,
      fraction: 0.03,
      sizeLabel: '5,5 Go sur 182,4 Go',
      rate: null,
      detailLabel: 'Téléchargement depuis le stockage en ligne',
      remaining: null,
      notice: { tone: 'info', text: 'Les fichiers arrivent du stockage en ligne sur cet ordinateur.' },
      cloud: { tone: 'warning', text: 'Certains fichiers de ce dossier ne sont que dans le stockage en ligne.' },
      files: [],
    }),
  },
  network: {
    steps: uploadSteps('done', 'done', 'done', 'current', 'upcoming'),
    card: transfer({
      title: 'Envoi en cours',
      percent: 41,
      fraction: 0.41,
      rate: null,
      remaining: 'calcul en cours…',
      moving: false,
      notice: { tone: 'warning', text: "Cet ordinateur n’est pas connecté à Internet. Nouvel essai dans 20 s." },
      files: FILES.map((file) => ({ ...file, moving: false })),
    }),
  },
  paused: {
    steps: uploadSteps('done', 'done', 'done', 'current', 'upcoming'),
    card: transfer({
      title: 'En pause',
      percent: 22,
      fraction: 0.22,
      rate: null,
      remaining: null,
      canPause: false,
      canResume: true,
      moving: false,
      files: FILES.map((file) => (file.state === 'sending' ? { ...file, moving: false, state: 'paused' as const } : file)),
    }),
  },
  interrupted: {
    steps: uploadSteps('done', 'done', 'done', 'failed', 'upcoming'),
    card: transfer({
      title: 'Interrompu',
      percent: 80,
      fraction: 0.8,
      rate: null,
      remaining: null,
      canPause: false,
      canResume: true,
      resumeLabel: 'Réessayer le transfert',
      moving: false,
      notice: { tone: 'warning', text: "Le stockage du destinataire a refusé une partie après trois essais. Réessayez dans quelques minutes." },
      files: FILES.map((file) => ({ ...file, moving: false })),
    }),
  },
  arrival: {
    steps: uploadSteps('done', 'done', 'done', 'done', 'current'),
    card: {
      kind: 'arrival',
      folder: TRANSFER.folder,
      message: 'Le stockage du destinataire relit chaque fichier et le compare au PKL.',
      percent: null,
      fraction: null,
      sizeLabel: null,
    },
  },
  arrivalMeasured: {
    steps: uploadSteps('done', 'done', 'done', 'done', 'current'),
    card: {
      kind: 'arrival',
      folder: TRANSFER.folder,
      message: 'Le stockage du destinataire relit chaque fichier et le compare au PKL.',
      percent: 40,
      fraction: 0.4,
      sizeLabel: '72,9 Go relus sur 182,4 Go',
    },
  },
  received: {
    steps: uploadSteps('done', 'done', 'done', 'done', 'done'),
    card: transfer({
      title: 'Reçu et vérifié',
      percent: 100,
      fraction: 1,
      sizeLabel: '182,4 Go',
      rate: null,
      detailLabel: null,
      remaining: null,
      status: null,
      canPause: false,
      moving: false,
      filesFolded: true,
      files: FILES.map((file) => ({ ...file, fraction: 1, moving: false, state: 'sent' as const })),
    }),
  },
  refusedArrival: {
    steps: uploadSteps('done', 'done', 'done', 'done', 'failed'),
    card: refused('Refusé à l’arrivée', 'Le fichier MAREE-HAUTE_r2_video.mxf ne correspond pas à son empreinte dans le PKL.', {}),
  },
  refusedArrivalAgain: {
    steps: uploadSteps('done', 'done', 'done', 'done', 'failed'),
    card: refused('Refusé à l’arrivée', 'Le fichier MAREE-HAUTE_audio.mxf n’a pas la taille indiquée dans le PKL.', {
      canSendAgain: true,
    }),
  },
  refusedSource: {
    steps: uploadSteps('done', 'done', 'failed', 'upcoming', 'upcoming'),
    card: refused('DCP invalide', 'Fichier manquant : MAREE-HAUTE_audio.mxf\nVérifiez que le dossier est complet.', {
      canRetry: true,
      canChoose: true,
    }),
  },
  refusedTooLarge: {
    steps: uploadSteps('done', 'done', 'failed', 'upcoming', 'upcoming'),
    card: refused('DCP trop volumineux', 'Ce DCP fait 182,4 Go ; cette autorisation accepte des bandes-annonces de 5 Go au plus.', {
      canChoose: true,
    }),
  },

  signIn: signIn({}),
  signInPrefilled: signIn({
    email: 'claire.vautrin@films-du-heron.example',
    error: 'Votre session a expiré. Reconnectez-vous.',
  }),
  signInCode: signIn({ email: 'claire.vautrin@films-du-heron.example', step: 'code' }),
  signInWrongCode: signIn({
    email: 'claire.vautrin@films-du-heron.example',
    step: 'code',
    error: 'Code incorrect. Il vous reste 4 essais.',
    attemptsLeft: 4,
  }),
  signInBusy: signIn({ email: 'claire.vautrin@films-du-heron.example', busy: true }),
  account: account({}),
  accountCreate: account(
    {
      organizations: [ACCOUNT_VIEW.organizations[0]],
      selected: 'org-personal',
      members: [],
      invitations: [],
      pendingMemberInvitations: [],
      deliveries: [],
      authorizations: [],
      canManage: false,
      canLeave: false,
      focusCreate: 1,
    },
    {
      account: {
        ...ACCOUNT,
        organization: null,
        organizationsTitle: null,
        createOrganization: 'Créer une organisation',
      },
    },
  ),
  accountMember: account({
    selected: 'org-aurore',
    canManage: false,
    canLeave: true,
    invitations: [],
    members: [
      { accountId: 'acc-3', email: 'direction@distribution-aurore.example', role: 'admin', roleLabel: 'Administrateur', me: false },
      { accountId: 'acc-1', email: 'claire.vautrin@films-du-heron.example', role: 'member', roleLabel: 'Membre', me: true },
    ],
  }),
  accountLastAdmin: account({
    notice: {
      tone: 'error',
      text: 'Vous êtes le dernier administrateur de cette organisation : nommez-en un autre avant de partir.',
    },
  }),
};

function fixtureView(name: string): View | null {
  if (Object.prototype.hasOwnProperty.call(LIST_FIXTURES, name)) return { ...LIST_BASE, ...LIST_FIXTURES[name] };
  if (Object.prototype.hasOwnProperty.call(DELIVERY_FIXTURES, name)) return { ...BASE, ...DELIVERY_FIXTURES[name] };
  return null;
}

export const FIXTURE_NAMES = [...Object.keys(LIST_FIXTURES), ...Object.keys(DELIVERY_FIXTURES)];

// The generated posters, given in turn to every demo row with a poster key.
function thumbnails(): ShownImages['thumbnails'] {
  const rows = [
    ...UPLOADS,
    ...AUTHORIZATIONS.flatMap((authorization) => authorization.uploads),
    ...RECEPTIONS,
    ...Object.values(LIST_FIXTURES).flatMap((fixture) => fixture.receptions ?? []),
  ];
  const keys = [...new Set(rows.map((row) => row.posterKey).filter((key): key is string => key !== null))];
  return keys.map((key, index) => ({ key, image: POSTERS[index % POSTERS.length] }));
}

function fixtureImages(name: string, view: View): ShownImages {
  if (name === 'noImages') return { logo: null, poster: null, distributorLogo: null, thumbnails: [] };
  const withPoster = view.screen === 'delivery' || view.screen === 'newUpload';
  return {
    logo: withPoster ? LOGO : null,
    poster: withPoster ? POSTERS[0] : null,
    distributorLogo: null,
    thumbnails: thumbnails(),
  };
}

// The fixture of that name, or the sign-in fixture for no name or another.
export function fixtureShown(name: string | null): Shown {
  const chosen = name !== null && fixtureView(name) ? name : 'signIn';
  const view = fixtureView(chosen)!;
  return { view, images: fixtureImages(chosen, view) };
}
