// The application: the latest view and its images, drawn inside the frame.

import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { AccountPanel, SignInPanel } from './account';
import type { Shown } from './bridge';
import { AbandonDialog, DeleteDcpDialog, ExistingFolderDialog, ShareDialog } from './dialogs';
import { PageFrame } from './frame';
import { ArchivesScreen, ListScreen } from './lists';
import { ArrivalPanel, DownloadPanel, FolderPanel, RefusedPanel, TransferPanel } from './panels';
import { LocaleContext } from './texts';
import type { ShownImages, View } from './view';

// Feeds the app: called once with a function that takes each new pair, and
// returns its teardown.
export type Source = (show: (shown: Shown) => void) => () => void;

export function App(props: { source: Source }) {
  const [shown, setShown] = useState<Shown | null>(null);
  useEffect(() => props.source(setShown), []);
  const locale = shown?.view.locale;
  useEffect(() => {
    if (locale && document.documentElement.lang !== locale) document.documentElement.lang = locale;
  }, [locale]);
  if (!shown) return null;
  const { view, images } = shown;
  const card = view.card;
  const existing = card.kind === 'download' ? card.existing : null;
  const dialogOpen =
    view.confirmAbandon !== null || view.confirmDeleteDcp !== null || view.shareForm !== null || existing !== null;
  const dialogs = (
    <>
      {view.confirmAbandon !== null && <AbandonDialog id={view.confirmAbandon} texts={view.texts} />}
      {view.confirmDeleteDcp !== null && <DeleteDcpDialog dcpId={view.confirmDeleteDcp} dcps={view.dcps} />}
      {view.shareForm !== null && <ShareDialog form={view.shareForm} />}
      {card.kind === 'download' && card.existing !== null && <ExistingFolderDialog download={card} />}
    </>
  );
  return (
    <LocaleContext.Provider value={view.locale}>
      <PageFrame view={view} images={images} dialogOpen={dialogOpen} dialogs={dialogs}>
        {content(view, images)}
      </PageFrame>
    </LocaleContext.Provider>
  );
}

// The main area by screen, then by card. The key is the identity that keeps
// typed text: a new key starts the panel afresh.
function content(view: View, images: ShownImages): ComponentChildren {
  if (view.screen === 'list') return <ListScreen key="list" view={view} images={images} />;
  if (view.screen === 'archives') return <ArchivesScreen key="archives" view={view} />;
  const card = view.card;
  switch (card.kind) {
    case 'signIn':
      return <SignInPanel key={'signIn:' + card.step} card={card} />;
    case 'account':
      return <AccountPanel key="account" card={card} />;
    case 'empty':
      return null;
    case 'folder':
      return <FolderPanel key={'folder:' + view.screen} card={card} />;
    case 'transfer':
      return <TransferPanel key="transfer" card={card} />;
    case 'download':
      return <DownloadPanel key={'download:' + card.id} card={card} />;
    case 'arrival':
      return <ArrivalPanel key="arrival" card={card} />;
    case 'refused':
      return <RefusedPanel key="refused" card={card} />;
  }
}
