// The frame around every screen: sidebar, main column, footer, and the
// dialogs laid over them.

import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { commands } from './commands';
import { Button, Chevron, PosterPlaceholder, TagChips, TextLink, useId } from './elements';
import { useText } from './texts';
import type { AccountSummary, FilmDetails, Footer, ShownImages, Step, View } from './view';

export function PageFrame(props: {
  view: View;
  images: ShownImages;
  dialogOpen: boolean;
  dialogs: ComponentChildren;
  children: ComponentChildren;
}) {
  const { view, images, dialogOpen } = props;
  return (
    <>
      <div class="frame" inert={dialogOpen}>
        <Sidebar view={view} images={images} />
        <main class="main">
          <div class="main-scroll">
            {view.canGoBack && <BackButton caption={view.texts.back} />}
            {view.film && <FilmPanel film={view.film} images={images} />}
            {props.children}
          </div>
          <FooterPanel footer={view.footer} />
        </main>
      </div>
      {props.dialogs}
    </>
  );
}

function Sidebar(props: { view: View; images: ShownImages }) {
  const { view, images } = props;
  const showArchives = view.signedIn && view.steps.length === 0 && view.screen !== 'signIn';
  return (
    <nav class="sidebar">
      <div class={'identity' + (images.logo ? ' identity-logo' : '')}>
        {images.logo && <img class="logo" src={images.logo} alt="" />}
        <div class="identity-name" title={view.identity.name}>
          {view.identity.name}
        </div>
      </div>
      {view.summary.length > 0 && (
        <ul class="summary">
          {view.summary.map((line, index) => (
            <li key={index}>{line}</li>
          ))}
        </ul>
      )}
      {showArchives && <ArchivesLink count={view.archives.length} current={view.screen === 'archives'} />}
      {view.steps.length > 0 && (
        <ol class="steps">
          {view.steps.map((step) => (
            <StepItem key={step.number} step={step} />
          ))}
        </ol>
      )}
      <div class="sidebar-bottom">
        {view.account && <AccountBlock account={view.account} />}
        {view.identity.environment !== null && <div class="environment">{view.identity.environment}</div>}
      </div>
    </nav>
  );
}

function StepItem({ step }: { step: Step }) {
  return (
    <li class={'step step-' + step.status} aria-current={step.status === 'current' ? 'step' : undefined}>
      <span class="marker" aria-hidden="true">
        {step.status === 'done' ? (
          <svg viewBox="0 0 28 28" focusable="false">
            <path d="M9 14.5l3.2 3.2L19 10.8" fill="none" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" />
          </svg>
        ) : (
          step.number
        )}
      </span>
      <span class="step-label" title={step.label}>
        {step.label}
      </span>
    </li>
  );
}

function ArchivesLink(props: { count: number; current: boolean }) {
  const t = useText();
  return (
    <button
      type="button"
      class={'archives-link' + (props.current ? ' current' : '')}
      aria-current={props.current ? 'page' : undefined}
      onClick={() => commands.openArchives()}
    >
      <span>{t('ui.sidebar.archives')}</span>
      <span class="archives-count">{props.count}</span>
    </button>
  );
}

function AccountBlock({ account }: { account: AccountSummary }) {
  const main = account.name ?? account.email;
  return (
    <div class="account-block">
      <button type="button" class="account-button" title={account.title} onClick={() => commands.openAccount()}>
        <span class="initials" aria-hidden="true">
          {account.initials}
        </span>
        <span class="account-lines">
          <span class="account-main" title={main}>
            {main}
          </span>
          {account.name !== null && <span class="account-email">{account.email}</span>}
          {account.organization !== null && (
            <span class="account-org" title={account.organizationsTitle ?? account.organization}>
              {account.organization}
              {account.moreOrganizations !== null && <span class="account-more"> {account.moreOrganizations}</span>}
            </span>
          )}
        </span>
      </button>
      {account.createOrganization !== null && (
        <button type="button" class="create-link" onClick={() => commands.openAccountToCreate()}>
          {account.createOrganization}
        </button>
      )}
    </div>
  );
}

function BackButton(props: { caption: string }) {
  return (
    <div>
      <button type="button" class="back" onClick={() => commands.backToList()}>
        {props.caption}
      </button>
    </div>
  );
}

function FilmPanel(props: { film: FilmDetails; images: ShownImages }) {
  const { film, images } = props;
  const t = useText();
  const hasLine = film.tags.length > 0 || images.distributorLogo !== null || film.distributorName !== null;
  return (
    <section class="film">
      <div class="film-poster">
        {images.poster ? <img src={images.poster} alt="" /> : <PosterPlaceholder />}
      </div>
      <div class="film-text">
        {film.title !== null && (
          <h1 class="film-title" title={film.title}>
            {film.title}
          </h1>
        )}
        {hasLine && (
          <div class="film-line">
            <TagChips tags={film.tags} />
            {images.distributorLogo ? (
              <img class="distributor-logo" src={images.distributorLogo} alt={film.distributorName ?? ''} />
            ) : (
              film.distributorName !== null && (
                <span class="distributor" title={film.distributorName}>
                  {film.distributorName}
                </span>
              )
            )}
          </div>
        )}
        {film.cpls.map((line, index) => (
          <div key={index} class="film-cpl" title={line}>
            {line}
          </div>
        ))}
        {film.details !== null && <div class="film-details">{film.details}</div>}
        {(film.note !== null || film.instructions !== null) && (
          <div class="film-notes">
            {film.note !== null && <FilmNote label={t('ui.film.note')} text={film.note} />}
            {film.instructions !== null && <FilmNote label={t('ui.film.instructions')} text={film.instructions} />}
          </div>
        )}
      </div>
    </section>
  );
}

function FilmNote(props: { label: string; text: string }) {
  return (
    <div>
      <div class="film-note-label">{props.label}</div>
      <div class="film-note-text" title={props.text}>
        {props.text}
      </div>
    </div>
  );
}

function FooterPanel({ footer }: { footer: Footer }) {
  const t = useText();
  const [open, setOpen] = useState(false);
  const detailsId = useId('footer-details');
  return (
    <footer class="footer">
      <button
        type="button"
        class="footer-toggle"
        aria-expanded={open}
        aria-controls={detailsId}
        onClick={() => setOpen(!open)}
      >
        <Chevron open={open} />
        <span>{footer.version}</span>
      </button>
      {footer.offer !== null && (
        <div class="footer-offer">
          <span class="muted keep-lines footer-offer-text">
            {footer.offer}
          </span>
          <TextLink onClick={() => commands.dismissOffer()}>{t('ui.footer.later')}</TextLink>
        </div>
      )}
      <div id={detailsId} class="footer-details" hidden={!open}>
        {footer.build !== null && <div class="muted">{footer.build}</div>}
        <div class="footer-update">
          <span class="muted">{footer.updateStatus}</span>
          <Button variant="compact" disabled={!footer.canCheckUpdates} onClick={() => commands.checkUpdates()}>
            {t('ui.footer.check_updates')}
          </Button>
        </div>
      </div>
    </footer>
  );
}
