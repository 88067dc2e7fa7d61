import { useEffect, useReducer } from 'react';
import { client } from '../core/rpc';
import { useT } from '../core/i18n';
import { Button } from '../core/ui/Button';
import { Dialog } from '../core/ui/Dialog';
import { formatDateTime } from '../core/ui/utils';
import { useEditorStatusStore } from '../core/editorStatus';
import { backupsReducer, formatSize, initialBackupsState, type BackupInfo } from './backupsMachine';
import './backups.css';

const listBackups = () => client.rpc<BackupInfo[]>('backups.list');
const reloadPage = () => window.location.reload();

function messageOf(err: unknown, fallback: string): string {
  return (err instanceof Error && err.message) || fallback;
}

export function BackupsSection() {
  const t = useT();
  const [state, dispatch] = useReducer(backupsReducer, initialBackupsState);
  const { activity } = state;

  useEffect(() => {
    let alive = true;
    listBackups()
      .then((backups) => alive && dispatch({ type: 'loaded', backups }))
      .catch((err) => {
        if (!alive) return;
        console.error('[loadBackups]', err);
        dispatch({ type: 'loadFailed', message: messageOf(err, t('error.loadFailed')) });
      });
    return () => {
      alive = false;
    };
  }, []);

  const backUpNow = async () => {
    if (activity.kind !== 'idle') return;
    dispatch({ type: 'createStarted' });
    try {
      await client.rpc('backups.create');
      dispatch({ type: 'created', backups: await listBackups() });
    } catch (err) {
      dispatch({ type: 'createFailed', message: messageOf(err, t('settings.backupFailed')) });
    }
  };

  // The editor's unsaved text is asked about first; it is dropped only once the restore has
  // succeeded, so a failed restore loses nothing.
  const askRestore = (backup: BackupInfo) =>
    dispatch({ type: 'restoreAsked', backup, unsaved: useEditorStatusStore.getState().dirty });

  const restore = async (unsavedText: 'save' | 'discard' | 'none') => {
    if (activity.kind !== 'confirming') return;
    dispatch({ type: 'restoreStarted' });
    const editor = useEditorStatusStore.getState();
    if (unsavedText === 'save' && !(await editor.doSave())) {
      dispatch({ type: 'restoreFailed', message: t('settings.backupUnsavedSaveFailed') });
      return;
    }
    try {
      await client.rpc('backups.restore', { id: activity.backup.id });
    } catch (err) {
      dispatch({ type: 'restoreFailed', message: messageOf(err, t('settings.backupRestoreFailed')) });
      return;
    }
    if (unsavedText === 'discard') editor.discard();
    dispatch({ type: 'restored' });
  };

  // Every store of the page holds data of the replaced database: start afresh. Run after the
  // render that dropped discarded text, so the page does not ask about leaving it.
  const restored = activity.kind === 'restored';
  useEffect(() => {
    if (restored) reloadPage();
  }, [restored]);

  const dialogBackup = activity.kind === 'confirming' || activity.kind === 'restoring' ? activity.backup : null;
  const restoring = activity.kind === 'restoring';

  return (
    <section className="settings-section" data-section="backups">
      <div className="settings-section-title">{t('settings.backups')}</div>
      <div className="settings-hint settings-hint-loose">{t('settings.backupsHint')}</div>
      {state.loaded && state.backups.length === 0 && !state.error && (
        <div className="settings-hint">{t('settings.backupsEmpty')}</div>
      )}
      {state.backups.length > 0 && (
        <ul className="backup-list">
          {state.backups.map((b) => (
            <li key={b.id} className="backup-row" data-backup-id={b.id}>
              <span className="backup-time">{formatDateTime(b.time)}</span>
              <span className="backup-meta">
                {b.articleCount == null ? t('settings.backupArticlesUnknown') : t('settings.backupArticles', { n: String(b.articleCount) })}
                {' · '}
                {formatSize(b.size)}
              </span>
              <Button
                variant="outline"
                size="sm"
                disabled={activity.kind !== 'idle'}
                onClick={() => askRestore(b)}
              >
                {t('settings.backupRestore')}
              </Button>
            </li>
          ))}
        </ul>
      )}
      {state.error && !dialogBackup && <div className="settings-error">{state.error}</div>}
      {state.justCreated && <div className="settings-saved">{t('settings.backupDone')}</div>}
      <div className="settings-actions">
        <Button disabled={activity.kind !== 'idle'} onClick={backUpNow}>
          {activity.kind === 'creating' ? t('settings.backingUp') : t('settings.backupNow')}
        </Button>
      </div>
      <Dialog
        open={dialogBackup != null || restored}
        title={t('settings.backupRestoreTitle')}
        onClose={() => activity.kind === 'confirming' && dispatch({ type: 'restoreCancelled' })}
      >
        {dialogBackup && (activity.kind === 'confirming' || activity.kind === 'restoring') && (
          <div className="backup-dialog">
            <p>{t('settings.backupRestoreConfirm', { time: formatDateTime(dialogBackup.time) })}</p>
            {activity.unsaved && <p className="settings-hint">{t('settings.backupRestoreUnsaved')}</p>}
            {state.error && <div className="settings-error">{state.error}</div>}
            <div className="backup-dialog-buttons">
              <Button variant="outline" disabled={restoring} onClick={() => dispatch({ type: 'restoreCancelled' })}>
                {t('common.cancel')}
              </Button>
              {activity.unsaved ? (
                <>
                  <Button variant="outline" disabled={restoring} onClick={() => restore('discard')}>
                    {t('settings.backupDiscardAndRestore')}
                  </Button>
                  <Button variant="destructive" disabled={restoring} onClick={() => restore('save')}>
                    {restoring ? t('settings.backupRestoring') : t('settings.backupSaveAndRestore')}
                  </Button>
                </>
              ) : (
                <Button variant="destructive" disabled={restoring} onClick={() => restore('none')}>
                  {restoring ? t('settings.backupRestoring') : t('settings.backupRestore')}
                </Button>
              )}
            </div>
          </div>
        )}
        {restored && (
          <div className="backup-dialog">
            <p>{t('settings.backupRestored')}</p>
            <div className="backup-dialog-buttons">
              <Button onClick={reloadPage}>{t('settings.backupReload')}</Button>
            </div>
          </div>
        )}
      </Dialog>
    </section>
  );
}
