// The panels of one upload (folder, transfer, arrival, refusal) and of one
// download.

import { useState } from 'preact/hooks';
import { commands, startSequence } from './commands';
import {
  Button,
  Checkbox,
  Chevron,
  FolderPathBox,
  HeadRow,
  HelpLine,
  NoticeLine,
  Progress,
  SectionBox,
  useId,
} from './elements';
import { CplList } from './lists';
import { dotJoin, etaText, joinFilmDistributor } from './logic';
import { useText } from './texts';
import type { ArrivalCard, DownloadView, FileState, FolderCard, RefusedCard, TransferView, UploadFileState } from './view';

export function FolderPanel({ card }: { card: FolderCard }) {
  const t = useText();
  const [title, setTitle] = useState(card.title?.value ?? '');
  const [note, setNote] = useState(card.note?.value ?? '');
  const checkId = useId('source-check');
  const titleId = useId('title');
  const noteId = useId('note');

  const start = () =>
    startSequence({
      title: card.title && title.trim() !== card.title.value ? title : null,
      note: card.note && note.trim() !== card.note.value ? note : null,
    });

  return (
    <SectionBox>
      <HeadRow title={t('ui.folder.title')}>
        {card.canChoose && (
          <Button variant="secondary" onClick={() => commands.chooseFolder()}>
            {t(card.folder !== null ? 'ui.folder.change' : 'ui.folder.choose')}
          </Button>
        )}
      </HeadRow>
      {card.folder === null ? <HelpLine>{t('ui.folder.help')}</HelpLine> : <FolderPathBox path={card.folder} />}
      <div class={'source-check' + (card.sourceCheck ? '' : ' source-check-off')}>
        <div class="source-check-row">
          <Checkbox
            id={checkId}
            class={card.sourceCheck ? '' : 'checkbox-warning'}
            checked={card.sourceCheck}
            disabled={!card.canToggle}
            onRequest={(enabled) => commands.setSourceCheck(enabled)}
          />
          <label for={checkId} class="source-check-label">
            {card.sourceCheck ? (
              t('ui.folder.source_check')
            ) : (
              <>
                {t('ui.folder.source_check_off')} <span class="warning-text">{t('ui.folder.step_disabled')}</span>
              </>
            )}
          </label>
        </div>
        <div class="source-check-note">
          {card.sourceCheck ? (
            <span class="muted">{t('ui.folder.source_check_note')}</span>
          ) : (
            card.warning !== null && <span class="warning-text">{card.warning}</span>
          )}
        </div>
      </div>
      {card.title && (
        <div class="field-block">
          <label class="label" for={titleId}>
            {card.title.label}
          </label>
          <input
            id={titleId}
            class="field"
            type="text"
            placeholder={card.title.placeholder}
            maxLength={card.title.max}
            disabled={!card.title.editable}
            value={title}
            onInput={(event) => setTitle(event.currentTarget.value)}
          />
        </div>
      )}
      {card.note && (
        <div class="field-block">
          <label class="label" for={noteId}>
            {card.note.label}
          </label>
          <textarea
            id={noteId}
            class="field textarea no-resize"
            rows={3}
            placeholder={card.note.placeholder}
            maxLength={card.note.max}
            disabled={!card.note.editable}
            value={note}
            onInput={(event) => setNote(event.currentTarget.value)}
          />
          <div class="counter">
            {note.length} / {card.note.max}
          </div>
        </div>
      )}
      <div class="actions">
        <Button disabled={!card.canStart} onClick={start}>
          {card.startLabel}
        </Button>
      </div>
      {card.status && <NoticeLine notice={card.status} />}
      {card.cloud && <NoticeLine notice={card.cloud} />}
    </SectionBox>
  );
}

const UPLOAD_FILE_STATES: Record<UploadFileState, string> = {
  waiting: 'ui.files.state.waiting',
  sending: 'ui.files.state.sending',
  paused: 'ui.files.state.paused',
  sent: 'ui.files.state.sent',
};

const DOWNLOAD_FILE_STATES: Record<FileState, string> = {
  waiting: 'ui.download.file.waiting',
  pending: 'ui.download.file.pending',
  downloading: 'ui.download.file.downloading',
  done: 'ui.download.file.done',
};

function BigPercent(props: { percent: number }) {
  const t = useText();
  return <span class="percent">{t('format.percent', { value: props.percent })}</span>;
}

export function TransferPanel({ card }: { card: TransferView }) {
  const t = useText();
  const [filesOpen, setFilesOpen] = useState(false);
  const filesId = useId('files');
  const hasDetail = card.detailLabel !== null && card.detailLabel !== '';
  return (
    <SectionBox>
      <HeadRow title={card.title}>
        {card.canPause && (
          <Button variant="secondary" disabled={card.pausing} onClick={() => commands.pause()}>
            {t('ui.transfer.pause')}
          </Button>
        )}
        {card.canResume && <Button onClick={() => commands.start()}>{card.resumeLabel}</Button>}
      </HeadRow>
      <FolderPathBox path={card.folder} />
      {card.percent !== null && (
        <div class="progress-block">
          <div class="progress-line">
            <BigPercent percent={card.percent} />
            {card.sizeLabel !== '' && <span class="progress-size">{card.sizeLabel}</span>}
            {card.rate !== null && <span class="progress-right">{card.rate}</span>}
          </div>
          <Progress fraction={card.fraction ?? 0} moving={card.moving} label={t('ui.transfer.overall_progress')} />
        </div>
      )}
      {(hasDetail || card.remaining !== null) && (
        <div class="detail-row">
          {hasDetail && (
            <span class="detail accent">
              <svg class="icon" viewBox="0 0 12 12" aria-hidden="true" focusable="false">
                <path d="M6 10V2M2.5 5.5 6 2l3.5 3.5" fill="none" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round" />
              </svg>
              {card.detailLabel}
            </span>
          )}
          {card.remaining !== null && <span class="muted progress-right">{card.remaining}</span>}
        </div>
      )}
      {card.status !== null && card.status !== '' && <div class="muted small-line">{card.status}</div>}
      {card.notice && <NoticeLine notice={card.notice} />}
      {card.cloud && <NoticeLine notice={card.cloud} />}
      {card.ignored && <NoticeLine notice={card.ignored} />}
      {card.files.length > 0 &&
        (card.filesFolded ? (
          <div>
            <button
              type="button"
              class="fold-out"
              aria-expanded={filesOpen}
              aria-controls={filesId}
              onClick={() => setFilesOpen(!filesOpen)}
            >
              <Chevron open={filesOpen} />
              {t('ui.files.details')}
            </button>
            <div id={filesId} hidden={!filesOpen}>
              {filesOpen && <UploadFileList card={card} />}
            </div>
          </div>
        ) : (
          <UploadFileList card={card} />
        ))}
    </SectionBox>
  );
}

function UploadFileList({ card }: { card: TransferView }) {
  const t = useText();
  return (
    <ul class="files" tabIndex={0} aria-label={t('ui.files.details')}>
      {card.files.map((file) => (
        <FileLine
          key={file.name}
          name={file.name}
          sizeLabel={file.sizeLabel}
          state={t(UPLOAD_FILE_STATES[file.state])}
          fraction={file.fraction}
          moving={file.moving}
        />
      ))}
    </ul>
  );
}

function FileLine(props: { name: string; sizeLabel: string; state: string; fraction: number | null; moving: boolean }) {
  const t = useText();
  return (
    <li class="file">
      <div class="file-line">
        <span class="ellipsis file-name" title={props.name}>
          {props.name}
        </span>
        <span class="muted file-state">{dotJoin([props.sizeLabel, props.state])}</span>
      </div>
      <Progress
        small
        tone="mint"
        fraction={props.fraction ?? 0}
        moving={props.moving}
        label={t('ui.files.progress_of', { name: props.name })}
      />
    </li>
  );
}

export function ArrivalPanel({ card }: { card: ArrivalCard }) {
  const t = useText();
  return (
    <SectionBox title={t('step.arrival_check')}>
      <FolderPathBox path={card.folder} />
      <p class="muted">{card.message}</p>
      {card.percent !== null && (
        <div class="progress-line">
          <BigPercent percent={card.percent} />
          {card.sizeLabel !== null && <span class="progress-size">{card.sizeLabel}</span>}
        </div>
      )}
      <Progress fraction={card.fraction} moving label={t('ui.arrival.progress')} />
    </SectionBox>
  );
}

export function RefusedPanel({ card }: { card: RefusedCard }) {
  const t = useText();
  return (
    <SectionBox title={card.title}>
      <div class="notice notice-warning keep-lines" role="alert">
        {card.message}
      </div>
      {card.folder !== null && <FolderPathBox path={card.folder} />}
      {(card.canChoose || card.canRetry || card.canSendAgain) && (
        <div class="actions actions-wrap">
          {card.canChoose && (
            <Button variant="secondary" onClick={() => commands.chooseFolder()}>
              {t('ui.refused.choose_other')}
            </Button>
          )}
          {card.canRetry && <Button onClick={() => commands.start()}>{t('ui.refused.retry')}</Button>}
          {card.canSendAgain && <Button onClick={() => commands.sendAgain(null)}>{t('refused.send_again')}</Button>}
        </div>
      )}
    </SectionBox>
  );
}

export function DownloadPanel({ card }: { card: DownloadView }) {
  const t = useText();
  const phase = card.phase;
  const completed = phase === 'completed';
  const verifying = phase === 'verifying';
  // A file that holds some of its bytes stays "downloading" while the
  // download is paused or stopped: only a download that receives moves it.
  const receiving = phase === 'downloading';
  const pausedOrInterrupted = phase === 'paused' || phase === 'interrupted';
  const underWay = phase !== 'ready' && phase !== 'choosingDestination';
  const startable = !underWay || pausedOrInterrupted;
  const filmLine = joinFilmDistributor(card.film, card.distributor);
  const fromLine = dotJoin([card.sender !== null ? t('ui.reception.from', { sender: card.sender }) : null, card.sizeLabel]);

  let right: string | null = null;
  if (card.verifiedLabel !== null) right = card.verifiedLabel;
  else if (card.etaSeconds !== null) right = t(...etaText(card.etaSeconds));

  return (
    <SectionBox class="download">
      {/* The download screen has no film panel: its title heads the page. */}
      <HeadRow page title={card.title}>
        {card.canPause ? (
          <Button variant="secondary" onClick={() => commands.pauseDownload()}>
            {t('ui.transfer.pause')}
          </Button>
        ) : (
          card.canChoose && (
            <Button variant="secondary" disabled={card.busy} onClick={() => commands.chooseDownloadFolder()}>
              {t(card.destination !== null ? 'ui.folder.change' : 'ui.folder.choose')}
            </Button>
          )
        )}
      </HeadRow>
      {filmLine !== null && <div class="film-line-text">{filmLine}</div>}
      {fromLine !== '' && <div class="muted small-line">{fromLine}</div>}
      {card.cpls.length > 0 && <CplList cpls={card.cpls} />}
      {card.destination === null && startable && <HelpLine>{t('ui.download.help')}</HelpLine>}
      {completed && (
        <div>
          <div class="done-title">{t('ui.download.done_title')}</div>
          <HelpLine>{t('ui.download.done_help')}</HelpLine>
        </div>
      )}
      {card.destination !== null && <FolderPathBox path={card.destination} />}
      {!completed && card.percent !== null && underWay && (
        <div class="progress-block">
          <div class="progress-line">
            <BigPercent percent={card.percent} />
            {right !== null && <span class="progress-right muted">{right}</span>}
          </div>
          <Progress
            fraction={verifying && card.verifiedLabel === null ? null : card.percent / 100}
            moving={receiving || verifying}
            label={t('ui.transfer.overall_progress')}
          />
        </div>
      )}
      {verifying && <div class="muted small-line">{t('ui.download.verifying')}</div>}
      {card.notice && <NoticeLine notice={card.notice} />}
      {(startable || card.canReveal) && (
        <div class="actions">
          {card.canReveal ? (
            <Button onClick={() => commands.revealFolder(card.id)}>{t('ui.download.reveal')}</Button>
          ) : (
            <Button disabled={!card.canStart} onClick={() => commands.startDownload()}>
              {t(pausedOrInterrupted ? 'ui.download.resume' : 'ui.download.start')}
            </Button>
          )}
        </div>
      )}
      {card.files.length > 0 && !completed && (
        <ul class="files" tabIndex={0} aria-label={t('ui.download.files')}>
          {card.files.map((file) => (
            <FileLine
              key={file.path}
              name={file.path}
              sizeLabel={file.sizeLabel}
              state={t(DOWNLOAD_FILE_STATES[file.state])}
              fraction={file.fraction}
              moving={receiving && file.state === 'downloading'}
            />
          ))}
        </ul>
      )}
    </SectionBox>
  );
}
