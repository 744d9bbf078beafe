// The list screen (uploads, receptions, kept DCPs) and the archives screen.

import type { ComponentChildren, FunctionComponent } from 'preact';
import { memo } from 'preact/compat';
import { useEffect, useRef, useState } from 'preact/hooks';
import { thumbnailFor } from './bridge';
import { commands } from './commands';
import {
  Button,
  Chevron,
  NoticeLine,
  PageTitle,
  Progress,
  Select,
  StatusBadge,
  TagChips,
  TextLink,
  Thumb,
  useId,
} from './elements';
import { dotJoin, groupByBatch, joinFilmDistributor, normalizeForSearch, sameRecord, takeRows } from './logic';
import { useText } from './texts';
import type {
  ArchiveRow,
  AuthorizationCard,
  CplRow,
  DcpRow,
  ReceptionCard,
  ShareRow,
  ShownImages,
  Tab,
  TabEntry,
  UploadCard,
  View,
} from './view';

// A row or section drawn again only when its own props changed, member by
// member: a new view with the same record leaves it as it is. A row is given
// its own thumbnail (a section those of its rows), compared by value, so a
// new artwork draws again only the rows whose image changed.
function drawnOnChange<P extends object>(component: FunctionComponent<P>) {
  return memo(component, (before: P, after: P) =>
    Object.keys(after).every((key) =>
      sameRecord((before as Record<string, unknown>)[key], (after as Record<string, unknown>)[key]),
    ),
  );
}

const thumbnailsOf = (rows: { posterKey: string | null }[], images: ShownImages) =>
  rows.map((row) => thumbnailFor(images, row.posterKey));

// A list draws a screenful of rows at once and the rest a step every frame
// after, so its first rows show without waiting for the thousandth one: when
// it appears, and when it grows by many rows at once. A step takes as many
// rows as fit in a frame of about STEP_MS on this machine, judged by how long
// the frames of the steps before took, so that a person scrolling meanwhile
// meets no freeze on a slow machine and no crawl on a fast one.
const FIRST_ROWS = 40;
const FIRST_STEP = 25;
const STEP_MS = 40;
const MIN_STEP = 10;
const MAX_STEP = 200;

// The rows of the next step, from those of the last one and the time its
// frame took (milliseconds since the frame before).
function nextStep(rows: number, took: number): number {
  const scaled = took > 0 ? Math.round((rows * STEP_MS) / took) : rows;
  return Math.min(MAX_STEP, Math.max(MIN_STEP, Math.min(scaled, rows * 2)));
}

function useRowBudget(totalRows: number): number {
  const budget = useRef(FIRST_ROWS);
  const total = useRef(totalRows);
  const [, setSteps] = useState(0);
  budget.current = Math.min(budget.current, Math.max(totalRows, FIRST_ROWS));
  total.current = totalRows;
  const growing = budget.current < totalRows;
  // One step a frame: the time between two frames is what the step drawn in
  // the first of them cost.
  useEffect(() => {
    if (!growing) return;
    let rows = FIRST_STEP;
    let last = 0;
    let frame = 0;
    const step = (now: number) => {
      if (budget.current >= total.current) return;
      if (last !== 0) rows = nextStep(rows, now - last);
      last = now;
      budget.current += rows;
      setSteps((steps) => steps + 1);
      frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [growing]);
  return budget.current;
}

// The bars of a list's rows stand still (see Progress) unless their row is
// on the screen, marked by data-shown. The rows on the screen are found from
// the top-level items' places by halving, after every render of the list and
// on scrolling or resizing, once a frame: a few places read, however long
// the list. Returns the ref for the list's element.
function useBarsOnScreen() {
  const list = useRef<HTMLDivElement>(null);
  const schedule = useRef(() => {});
  useEffect(() => {
    const element = list.current;
    if (!element) return;
    let shown: HTMLElement[] = [];
    let frame = 0;
    const mark = () => {
      frame = 0;
      const next = itemsOnScreen(element).flatMap((item) => [...item.querySelectorAll<HTMLElement>('.bar')]);
      const kept = new Set(next);
      for (const bar of shown) if (!kept.has(bar)) delete bar.dataset.shown;
      for (const bar of next) if (bar.dataset.shown === undefined) bar.dataset.shown = '';
      shown = next;
    };
    schedule.current = () => {
      if (frame === 0) frame = requestAnimationFrame(mark);
    };
    const onMove = () => schedule.current();
    // Scrolling does not bubble: caught on its way down, from any scroller.
    document.addEventListener('scroll', onMove, { capture: true, passive: true });
    window.addEventListener('resize', onMove);
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener('scroll', onMove, { capture: true });
      window.removeEventListener('resize', onMove);
    };
  }, []);
  useEffect(() => schedule.current());
  return list;
}

// The children of `list` that are on the window's height, found by halving:
// they stand one below the other.
function itemsOnScreen(list: HTMLElement): Element[] {
  const items = list.children;
  const bottom = window.innerHeight;
  let low = 0;
  let high = items.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (items[middle].getBoundingClientRect().bottom < 0) low = middle + 1;
    else high = middle;
  }
  const found: Element[] = [];
  for (let i = low; i < items.length && items[i].getBoundingClientRect().top <= bottom; i++) found.push(items[i]);
  return found;
}

const one = () => 1;

export function ListScreen(props: { view: View; images: ShownImages }) {
  const { view, images } = props;
  const t = useText();
  const hasTabs = view.tabs.length > 0;
  let body: ComponentChildren;
  if (hasTabs && view.tab === 'downloads') {
    body = <ReceptionList receptions={view.receptions} collapsed={view.collapsed} images={images} />;
  } else if (hasTabs && view.tab === 'dcps') {
    body = <DcpList dcps={view.dcps} busy={view.dcpsBusy} />;
  } else if (view.transfers.length === 0 && view.authorizations.length === 0) {
    body = <div class="empty-box">{view.texts.empty}</div>;
  } else {
    body = (
      <UploadList
        authorizations={view.authorizations}
        transfers={view.transfers}
        newUpload={view.texts.newUpload}
        images={images}
      />
    );
  }
  return (
    <div class="screen">
      <div class="list-head">
        <PageTitle>{view.texts.title}</PageTitle>
        {hasTabs && <TabBar tabs={view.tabs} selected={view.tab} />}
        <div class="list-tools">
          {view.organizations.length > 0 && (
            <Select
              class="filter"
              label={t('ui.list.organization')}
              value={view.filter ?? ''}
              onRequest={(value) => commands.setFilter(value === '' ? null : value)}
            >
              <option value="">{view.texts.allOrganizations}</option>
              {view.organizations.map((organization) => (
                <option key={organization.id} value={organization.id}>
                  {organization.name}
                </option>
              ))}
            </Select>
          )}
          <Button variant="secondary" onClick={() => commands.refresh()}>
            {t('ui.list.refresh')}
          </Button>
        </div>
      </div>
      {view.listNotice && <NoticeLine notice={view.listNotice} />}
      {body}
    </div>
  );
}

function UploadList(props: {
  authorizations: AuthorizationCard[];
  transfers: UploadCard[];
  newUpload: string;
  images: ShownImages;
}) {
  const sectionRows = (a: AuthorizationCard) => 1 + (a.collapsed ? 0 : a.uploads.length);
  const budget = useRowBudget(
    props.authorizations.reduce((rows, a) => rows + sectionRows(a), 0) + props.transfers.length,
  );
  const sections = takeRows(props.authorizations, budget, sectionRows);
  const transfers = takeRows(props.transfers, budget - sections.rows, one);
  const list = useBarsOnScreen();
  return (
    <div ref={list} class="rows">
      {sections.items.map((authorization) => (
        <AuthorizationSection
          key={authorization.id}
          authorization={authorization}
          newUpload={props.newUpload}
          thumbnails={thumbnailsOf(authorization.uploads, props.images)}
        />
      ))}
      {transfers.items.map((row) => (
        <UploadItem key={row.id} row={row} thumbnail={thumbnailFor(props.images, row.posterKey)} />
      ))}
    </div>
  );
}

// Tabs with one stop in the tab order: the arrow keys move between them,
// Enter or Space chooses. While the view of a choice is on its way the bar
// still draws the tab before, so the tab taken as chosen is the one the page
// last asked for (the native side changes the tab only when asked), or the
// drawn one when the bar no longer holds that. A click on any other tab is
// sent: the last click wins.
function TabBar(props: { tabs: TabEntry[]; selected: Tab }) {
  const t = useText();
  const bar = useRef<HTMLDivElement>(null);
  const asked = useRef<Tab | null>(null);
  if (!props.tabs.some((tab) => tab.id === asked.current)) asked.current = null;
  const choose = (tab: Tab) => {
    if (tab === (asked.current ?? props.selected)) return;
    asked.current = tab;
    commands.setTab(tab);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const keys: Record<string, number> = { ArrowRight: 1, ArrowLeft: -1 };
    const tabs = Array.from(bar.current?.querySelectorAll<HTMLElement>('[role="tab"]') ?? []);
    const at = tabs.indexOf(document.activeElement as HTMLElement);
    if (at < 0) return;
    let next = -1;
    if (event.key in keys) next = (at + keys[event.key] + tabs.length) % tabs.length;
    else if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = tabs.length - 1;
    if (next < 0) return;
    event.preventDefault();
    tabs.forEach((tab, index) => (tab.tabIndex = index === next ? 0 : -1));
    tabs[next].focus();
  };
  return (
    <div ref={bar} class="tabs" role="tablist" aria-label={t('ui.tabs.label')} onKeyDown={onKeyDown}>
      {props.tabs.map((tab) => {
        const selected = tab.id === props.selected;
        return (
          <button
            key={tab.id}
            type="button"
            role="tab"
            class="tab"
            aria-selected={selected}
            tabIndex={selected ? 0 : -1}
            onClick={() => choose(tab.id)}
          >
            {t('ui.tabs.item', { label: tab.label, count: tab.count })}
          </button>
        );
      })}
    </div>
  );
}

// The head of a folding section. The chevron button is the control the
// keyboard and assistive technology use; a click anywhere on the head does
// the same for the pointer.
function FoldToggle(props: {
  collapsed: boolean;
  label: string;
  controls: string;
  onToggle: () => void;
  children: ComponentChildren;
}) {
  const t = useText();
  const action = t(props.collapsed ? 'ui.list.expand' : 'ui.list.collapse');
  return (
    <div class="fold-head" onClick={props.onToggle}>
      <button
        type="button"
        class="fold-toggle"
        title={action}
        aria-label={action + ' ' + props.label}
        aria-expanded={!props.collapsed}
        aria-controls={props.controls}
        onClick={(event) => {
          event.stopPropagation();
          props.onToggle();
        }}
      >
        <Chevron open={!props.collapsed} />
      </button>
      <div class="fold-content">{props.children}</div>
    </div>
  );
}

const AuthorizationSection = drawnOnChange(function AuthorizationSection(props: {
  authorization: AuthorizationCard;
  newUpload: string;
  thumbnails: (string | null)[];
}) {
  const { authorization: a, thumbnails } = props;
  const t = useText();
  const open = !a.collapsed;
  const rowsId = useId('authorization');
  return (
    <div class="group">
      <div class="box authorization">
        <div class="authorization-head">
          <FoldToggle
            collapsed={a.collapsed}
            label={a.title}
            controls={rowsId}
            onToggle={() => commands.setCollapsed(a.id, !a.collapsed)}
          >
            <span class="authorization-line">
              <span class="ellipsis authorization-title" title={a.title}>
                {a.title}
              </span>
              <span aria-hidden="true">·</span>
              <span class="accent">{a.quota}</span>
              {a.stateLabel !== null && <StatusBadge text={a.stateLabel} tone="neutral" />}
            </span>
            {a.summary !== null && <span class="muted small-line">{a.summary}</span>}
            {open && a.expires !== null && <span class="muted small-line">{a.expires}</span>}
            {open && a.dcpKind !== null && <span class="muted small-line">{a.dcpKind}</span>}
            {open && a.instructions !== null && (
              <span class="muted small-line two-lines keep-lines">
                {t('ui.authorization.instructions_line', { text: a.instructions })}
              </span>
            )}
          </FoldToggle>
          <Button
            disabled={!a.canNewUpload}
            title={a.unavailableReason ?? undefined}
            onClick={() => commands.newUpload(a.id)}
          >
            {props.newUpload}
          </Button>
        </div>
        {open && a.unavailableReason !== null && a.stateLabel === null && (
          <div class="muted small-line">{a.unavailableReason}</div>
        )}
      </div>
      <div id={rowsId} class="nested rows" hidden={!open || a.uploads.length === 0}>
        {open && a.uploads.map((row, n) => <UploadItem key={row.id} row={row} thumbnail={thumbnails[n]} />)}
      </div>
    </div>
  );
});

const UploadItem = drawnOnChange(function UploadItem(props: { row: UploadCard; thumbnail: string | null }) {
  const { row } = props;
  const t = useText();
  const line = dotJoin([row.recipient, row.organization]);
  return (
    <div class="row">
      <button type="button" class="row-main" onClick={() => commands.openDelivery(row.id)}>
        <Thumb image={props.thumbnail} />
        <span class="row-text">
          <span class="row-title-line">
            <span class="row-title ellipsis" title={row.title}>
              {row.title}
            </span>
            <TagChips tags={row.tags} />
          </span>
          {line !== '' && <span class="row-line">{line}</span>}
          <span class="row-status">
            <StatusBadge text={row.statusLabel} tone={row.tone} />
            {row.percent !== null && (
              <RowBar status={row.statusLabel} fraction={row.fraction ?? 0} moving={row.moving} />
            )}
          </span>
        </span>
      </button>
      <RowLinks>
        {row.sendAgain !== null && <TextLink onClick={() => commands.sendAgain(row.id)}>{row.sendAgain}</TextLink>}
        {row.abandon !== null && (
          <TextLink onClick={() => commands.abandonUpload(row.id, false)}>{row.abandon}</TextLink>
        )}
        {row.shareDcpId !== null && (
          <TextLink onClick={() => commands.openShare(row.shareDcpId!)}>{t('ui.dcps.share_this')}</TextLink>
        )}
        {row.canArchive && (
          <TextLink onClick={() => commands.archive(row.id, true)}>{t('ui.list.archive')}</TextLink>
        )}
      </RowLinks>
    </div>
  );
});

// A row's bar, read by assistive technology with the row's status as its label.
function RowBar(props: { status: string; fraction: number; moving: boolean }) {
  return (
    <span class="row-bar">
      <Progress small inList fraction={props.fraction} moving={props.moving} label={props.status} />
    </span>
  );
}

function RowLinks(props: { children: ComponentChildren }) {
  const present = Array.isArray(props.children) ? props.children.some(Boolean) : !!props.children;
  return present ? <div class="row-links">{props.children}</div> : null;
}

function ReceptionList(props: { receptions: ReceptionCard[]; collapsed: string[]; images: ShownImages }) {
  const budget = useRowBudget(props.receptions.length);
  const groups = takeRows(groupByBatch(props.receptions), budget, (group) => group.length).items;
  const list = useBarsOnScreen();
  return (
    <div ref={list} class="rows">
      {groups.map((group) =>
        group.length === 1 ? (
          <ReceptionItem
            key={group[0].id}
            reception={group[0]}
            inBatch={false}
            thumbnail={thumbnailFor(props.images, group[0].posterKey)}
          />
        ) : (
          <ReceptionBatch
            key={'batch:' + group[0].batchId + ':' + group[0].id}
            group={group}
            collapsed={props.collapsed.includes(group[0].batchId!)}
            thumbnails={thumbnailsOf(group, props.images)}
          />
        ),
      )}
    </div>
  );
}

const ReceptionItem = drawnOnChange(function ReceptionItem(props: {
  reception: ReceptionCard;
  inBatch: boolean;
  thumbnail: string | null;
}) {
  const { reception: r } = props;
  const t = useText();
  const shownTitle = props.inBatch ? r.title : (joinFilmDistributor(r.film, r.distributor) ?? r.title);
  const showCpls = r.cpls.length > 0 && !(r.cpls.length === 1 && r.cpls[0].title === shownTitle);
  const moving = r.badge.kind === 'downloading' || r.badge.kind === 'verifying';
  return (
    <div class="row">
      <button type="button" class="row-main" onClick={() => commands.openDownload(r.id)}>
        <Thumb image={props.thumbnail} />
        <span class="row-text">
          <span class="row-title ellipsis" title={shownTitle}>
            {shownTitle}
          </span>
          <span class="row-line">
            {dotJoin([t('ui.reception.from', { sender: r.sender }), r.sizeLabel, r.expiresAt])}
          </span>
          {showCpls && <CplList cpls={r.cpls} />}
          {r.instructions !== null && <span class="row-line two-lines keep-lines">{r.instructions}</span>}
          <span class="row-status">
            <StatusBadge text={r.statusLabel} tone={r.tone} />
            {r.percent !== null && (
              <RowBar status={r.statusLabel} fraction={r.percent / 100} moving={moving} />
            )}
          </span>
        </span>
      </button>
      {r.canArchive && (
        <RowLinks>
          <TextLink onClick={() => commands.archive(r.id, true)}>{t('ui.list.archive')}</TextLink>
        </RowLinks>
      )}
    </div>
  );
});

const ReceptionBatch = drawnOnChange(function ReceptionBatch(props: {
  group: ReceptionCard[];
  collapsed: boolean;
  thumbnails: (string | null)[];
}) {
  const { group, collapsed } = props;
  const first = group[0];
  const t = useText();
  const count = t('ui.reception.batch_count', { count: group.length });
  const label = joinFilmDistributor(first.film, first.distributor) ?? count;
  const rowsId = useId('batch');
  return (
    <div class="group">
      <div class="box batch">
        <FoldToggle
          collapsed={collapsed}
          label={label}
          controls={rowsId}
          onToggle={() => commands.setCollapsed(first.batchId!, !collapsed)}
        >
          <span class="batch-title ellipsis" title={label}>
            {label}
          </span>
          <span class="muted small-line">
            {dotJoin([t('ui.reception.from', { sender: first.sender }), first.film !== null ? count : null])}
          </span>
        </FoldToggle>
      </div>
      <div id={rowsId} class="nested rows" hidden={collapsed}>
        {!collapsed &&
          group.map((reception, n) => (
            <ReceptionItem key={reception.id} reception={reception} inBatch thumbnail={props.thumbnails[n]} />
          ))}
      </div>
    </div>
  );
});

export function CplList(props: { cpls: CplRow[] }) {
  return (
    <span class="cpls">
      {props.cpls.map((cpl, index) => (
        <span key={index + ':' + cpl.title} class="cpl">
          <span class="cpl-chip">CPL</span>
          <span class="ellipsis" title={cpl.title}>
            {cpl.title}
          </span>
          {cpl.duration !== null && <span class="tabular">{cpl.duration}</span>}
        </span>
      ))}
    </span>
  );
}

function DcpList(props: { dcps: DcpRow[]; busy: boolean }) {
  const t = useText();
  const dcpRows = (dcp: DcpRow) => 1 + dcp.shares.length;
  const budget = useRowBudget(props.dcps.reduce((rows, dcp) => rows + dcpRows(dcp), 0));
  if (props.dcps.length === 0) return <div class="empty-box">{t('ui.dcps.empty')}</div>;
  return (
    <div class="rows">
      {takeRows(props.dcps, budget, dcpRows).items.map((dcp) => (
        <DcpItem key={dcp.dcpId} dcp={dcp} busy={props.busy} />
      ))}
    </div>
  );
}

const DcpItem = drawnOnChange(function DcpItem(props: { dcp: DcpRow; busy: boolean }) {
  const { dcp } = props;
  const t = useText();
  return (
    <div class="box dcp">
      <div class="dcp-head">
        <div class="dcp-text">
          <div class="row-title ellipsis" title={dcp.title}>
            {dcp.title}
          </div>
          <div class="row-line">{dotJoin([dcp.sizeLabel, dcp.receivedAt, dcp.organization])}</div>
        </div>
        <Button variant="secondary" disabled={props.busy} onClick={() => commands.openShare(dcp.dcpId)}>
          {t('ui.dcps.share')}
        </Button>
        <TextLink disabled={props.busy} onClick={() => commands.deleteDcp(dcp.dcpId, false)}>
          {t('ui.dcps.delete')}
        </TextLink>
      </div>
      <div class="shares">
        {dcp.shares.length === 0 ? (
          <div class="muted small-line">{t('ui.dcps.no_shares')}</div>
        ) : (
          dcp.shares.map((share) => <ShareItem key={share.id} share={share} busy={props.busy} />)
        )}
      </div>
    </div>
  );
});

const ShareItem = drawnOnChange(function ShareItem(props: { share: ShareRow; busy: boolean }) {
  const { share: s, busy } = props;
  const t = useText();
  const dates = dotJoin([s.completedAt, s.expiresAt]);
  return (
    <div class="share">
      <span class="ellipsis share-email" title={s.recipientEmail}>
        {s.recipientEmail}
      </span>
      <StatusBadge text={s.statusLabel} tone={s.tone} />
      {s.revoked && <span class="revoked-mark">{t('ui.dcps.revoked_mark')}</span>}
      {dates !== '' && <span class="muted small-line">{dates}</span>}
      {s.retryRevoke && (
        <TextLink disabled={busy} onClick={() => commands.revokeShare(s.id)}>
          {t('ui.dcps.retry_revoke')}
        </TextLink>
      )}
      {s.canRevoke && (
        <TextLink disabled={busy} onClick={() => commands.revokeShare(s.id)}>
          {t('ui.dcps.revoke')}
        </TextLink>
      )}
    </div>
  );
});

type Direction = 'all' | 'uploads' | 'downloads';

export function ArchivesScreen(props: { view: View }) {
  const items = props.view.archives;
  const t = useText();
  const [search, setSearch] = useState('');
  const [direction, setDirection] = useState<Direction>('all');
  const [organization, setOrganization] = useState('');
  const budget = useRowBudget(items.length);

  const names = new Map<string, string>();
  for (const item of items) {
    if (item.organizationId !== null && item.organization !== null) names.set(item.organizationId, item.organization);
  }
  const organizations = [...names].sort((a, b) => a[1].localeCompare(b[1]));
  const needle = normalizeForSearch(search.trim());
  const kept = items.filter(
    (item) =>
      (direction === 'all' || item.direction === direction) &&
      (organization === '' || item.organizationId === organization) &&
      (needle === '' ||
        [item.title, item.detail, item.organization ?? ''].some((text) => normalizeForSearch(text).includes(needle))),
  );

  return (
    <div class="screen">
      <PageTitle>{t('ui.archives.title')}</PageTitle>
      {props.view.listNotice && <NoticeLine notice={props.view.listNotice} />}
      {items.length === 0 ? (
        <div class="empty-box">{t('ui.archives.empty')}</div>
      ) : (
        <>
          <div class="filters">
            <input
              type="search"
              class="field field-compact"
              placeholder={t('ui.archives.search')}
              aria-label={t('ui.archives.search')}
              value={search}
              onInput={(event) => setSearch(event.currentTarget.value)}
            />
            <select
              class="select select-compact"
              aria-label={t('ui.archives.direction')}
              value={direction}
              onChange={(event) => setDirection(event.currentTarget.value as Direction)}
            >
              <option value="all">{t('ui.archives.all_directions')}</option>
              <option value="uploads">{t('ui.archives.uploads')}</option>
              <option value="downloads">{t('ui.archives.downloads')}</option>
            </select>
            {organizations.length > 1 && (
              <select
                class="select select-compact"
                aria-label={t('ui.archives.organization')}
                value={organization}
                onChange={(event) => setOrganization(event.currentTarget.value)}
              >
                <option value="">{t('ui.archives.all_organizations')}</option>
                {organizations.map(([id, name]) => (
                  <option key={id} value={id}>
                    {name}
                  </option>
                ))}
              </select>
            )}
          </div>
          {kept.length === 0 ? (
            <div class="empty-box">{t('ui.archives.no_match')}</div>
          ) : (
            <div class="rows">
              {takeRows(kept, budget, one).items.map((item) => (
                <ArchiveItem key={item.id} item={item} />
              ))}
            </div>
          )}
        </>
      )}
    </div>
  );
}

const ArchiveItem = drawnOnChange(function ArchiveItem({ item }: { item: ArchiveRow }) {
  const t = useText();
  const direction = t(item.direction === 'uploads' ? 'ui.archives.uploads' : 'ui.archives.downloads');
  return (
    <div class="box archive">
      <div class="archive-text">
        <div class="archive-title ellipsis" title={item.title}>
          {item.title}
        </div>
        <div class="row-line">{dotJoin([direction, item.detail, item.organization])}</div>
      </div>
      <StatusBadge text={item.statusLabel} tone={item.tone} />
      <TextLink disabled={item.busy} onClick={() => commands.archive(item.id, false)}>
        {t('ui.list.unarchive')}
      </TextLink>
    </div>
  );
});
