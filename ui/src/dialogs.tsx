// The confirmations and forms laid over the frame. Each is open exactly
// while the view asks for it, and closes only through a new view.

import { commands } from './commands';
import { Button, Dialog, DialogButtons, useFreshOn, useId } from './elements';
import { expiryFromDate, todayForDateField } from './logic';
import { useText } from './texts';
import type { DcpRow, DownloadView, ListTexts, ShareForm } from './view';

export function AbandonDialog({ id, texts }: { id: string; texts: ListTexts }) {
  return (
    <Dialog alert title={texts.confirmAbandonTitle} description={texts.confirmAbandonMessage} onEscape={() => commands.cancelAbandon()}>
      <DialogButtons>
        <Button variant="secondary" data-autofocus onClick={() => commands.cancelAbandon()}>
          {texts.cancel}
        </Button>
        <Button onClick={() => commands.abandonUpload(id, true)}>{texts.confirmAbandon}</Button>
      </DialogButtons>
    </Dialog>
  );
}

export function DeleteDcpDialog({ dcpId, dcps }: { dcpId: string; dcps: DcpRow[] }) {
  const t = useText();
  const title = dcps.find((dcp) => dcp.dcpId === dcpId)?.title ?? '';
  return (
    <Dialog
      alert
      title={t('ui.dcps.delete_title', { title })}
      description={t('ui.dcps.delete_message')}
      onEscape={() => commands.cancelDeleteDcp()}
    >
      <DialogButtons>
        <Button variant="secondary" data-autofocus onClick={() => commands.cancelDeleteDcp()}>
          {t('ui.dcps.delete_cancel')}
        </Button>
        <Button onClick={() => commands.deleteDcp(dcpId, true)}>{t('ui.dcps.delete_confirm')}</Button>
      </DialogButtons>
    </Dialog>
  );
}

export function ShareDialog({ form }: { form: ShareForm }) {
  const t = useText();
  // The typed text starts afresh for each shared DCP.
  const [current, setTyped] = useFreshOn(form.dcpId, () => ({ addresses: '', expiry: '', instructions: '' }));
  const update = (change: Partial<typeof current>) => setTyped({ ...current, ...change });
  const addressesId = useId('share-addresses');
  const expiresId = useId('share-expires');
  const instructionsId = useId('share-instructions');

  return (
    <Dialog
      wide
      title={t('ui.share.title', { title: form.title })}
      description={t('ui.share.addresses_hint')}
      onEscape={() => commands.closeShare()}
    >
      {form.accepted !== null ? (
        <>
          <div class="share-status" role="status">
            <div>{t('ui.share.accepted', { count: form.accepted })}</div>
            {form.failed.length > 0 && (
              <div class="warning-text">{t('ui.share.failed', { list: form.failed.join(', ') })}</div>
            )}
          </div>
          <DialogButtons>
            <Button data-autofocus onClick={() => commands.closeShare()}>
              {t('ui.share.close')}
            </Button>
          </DialogButtons>
        </>
      ) : (
        <form
          class="share-form"
          onSubmit={(event) => {
            event.preventDefault();
          }}
        >
          <label class="label" for={addressesId}>
            {t('ui.share.addresses')}
          </label>
          <textarea
            id={addressesId}
            class="field textarea"
            rows={4}
            disabled={form.busy}
            value={current.addresses}
            onInput={(event) => {
              const text = event.currentTarget.value;
              update({ addresses: text });
              commands.editShareAddresses(text);
            }}
          />
          <div class="muted small-line">{t('ui.share.count', { count: form.addressCount })}</div>
          {form.invalid.length > 0 && (
            <div class="warning-text small-line">{t('ui.share.invalid', { list: form.invalid.join(', ') })}</div>
          )}
          {form.tooMany && <div class="warning-text small-line">{t('ui.share.too_many')}</div>}
          <label class="label" for={expiresId}>
            {t('ui.share.expires')}
          </label>
          <input
            id={expiresId}
            type="date"
            class="field field-compact"
            min={todayForDateField()}
            disabled={form.busy}
            value={current.expiry}
            onInput={(event) => update({ expiry: event.currentTarget.value })}
          />
          <label class="label" for={instructionsId}>
            {t('ui.share.instructions')}
          </label>
          <textarea
            id={instructionsId}
            class="field textarea"
            rows={2}
            disabled={form.busy}
            value={current.instructions}
            onInput={(event) => update({ instructions: event.currentTarget.value })}
          />
          {form.error !== null && (
            <div class="warning-text small-line" role="alert">
              {form.error}
            </div>
          )}
          <DialogButtons>
            <Button variant="secondary" onClick={() => commands.closeShare()}>
              {t('ui.share.cancel')}
            </Button>
            <Button
              disabled={form.busy || form.addressCount === 0}
              onClick={() => commands.shareDcp(current.addresses, expiryFromDate(current.expiry), current.instructions)}
            >
              {t(form.busy ? 'ui.share.sending' : 'ui.share.send')}
            </Button>
          </DialogButtons>
        </form>
      )}
    </Dialog>
  );
}

export function ExistingFolderDialog({ download }: { download: DownloadView }) {
  const t = useText();
  const existing = download.existing!;
  return (
    <Dialog
      alert
      title={t('ui.download.existing_title')}
      description={<span class="break-anywhere">{t('ui.download.existing_message', { path: existing.path })}</span>}
      onEscape={() => commands.cancelDownloadChoice()}
    >
      <DialogButtons>
        <Button variant="secondary" data-autofocus onClick={() => commands.cancelDownloadChoice()}>
          {t('ui.download.cancel')}
        </Button>
        <Button disabled={download.busy} onClick={() => commands.writeBeside()}>
          {t('ui.download.existing_beside')}
        </Button>
        {existing.resumable && (
          <Button disabled={download.busy} onClick={() => commands.resumeExisting()}>
            {t('ui.download.existing_resume')}
          </Button>
        )}
      </DialogButtons>
    </Dialog>
  );
}
