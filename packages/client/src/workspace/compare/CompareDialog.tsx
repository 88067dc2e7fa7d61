import { useEffect, useMemo } from 'react';
import { useT } from '../../core/i18n';
import { Button } from '../../core/ui/Button';
import { Dialog } from '../../core/ui/Dialog';
import { Spinner } from '../../core/ui/Spinner';
import { showErrorToast, showToast } from '../../core/ui/toast';
import { cn, formatDateTime } from '../../core/ui/utils';
import type { Version } from '../types';
import { useCompareStore } from './compareStore';
import { DiffView } from './DiffView';
import { diffTexts } from './textDiff';
import { loadHistory, restoreVersion, type CompareTarget } from './versionHistory';
import './compare.css';

export interface CompareDialogProps {
  /** What the editor shows; none closes the view. */
  target: CompareTarget | null;
  currentDraftId: string;
  /** Unsaved text in the editor: restoring would hide it, so it waits. */
  dirty: boolean;
}

const targetKey = (t: CompareTarget | null) =>
  !t ? '' : t.kind === 'paragraph' ? `${t.docId}:p:${t.paragraphId}` : `${t.docId}:a:${t.type}`;

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : '';
}

/** Two versions of the shown paragraph or attachment side by side, and restoring one. */
export function CompareDialog({ target, currentDraftId, dirty }: CompareDialogProps) {
  const t = useT();
  const state = useCompareStore((s) => s.state);
  const send = useCompareStore((s) => s.send);
  const key = targetKey(target);

  // Another paragraph or attachment shown: this comparison no longer applies.
  useEffect(() => () => send({ type: 'CLOSE' }), [key, send]);

  const loading = state.status === 'loading';
  useEffect(() => {
    if (!loading) return;
    if (!target) {
      send({ type: 'CLOSE' });
      return;
    }
    let live = true;
    loadHistory(target)
      .then((versions) => live && send({ type: 'LOADED', versions }))
      .catch((err) => {
        console.error('[compare]', err);
        if (live) send({ type: 'LOAD_FAILED', message: errorText(err) });
      });
    return () => {
      live = false;
    };
    // The target is read when loading starts; a new target closes the view above.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loading, send]);

  const versions = state.status === 'ready' || state.status === 'restoring' ? state.versions : null;
  const byId = (id: string) => versions?.find((v) => v.id === id);
  const from = state.status === 'closed' ? undefined : byId(state.fromId);
  const to = state.status === 'closed' ? undefined : byId(state.toId);
  const diff = useMemo(() => (from && to ? diffTexts(from.content, to.content) : null), [from, to]);

  if (state.status === 'closed') return null;
  const close = () => send({ type: 'CLOSE' });
  // Saves within one minute share a time label; the number tells them apart.
  const label = (v: Version) => {
    const n = versions ? versions.length - versions.indexOf(v) : 0;
    const text = `${t('compare.versionN', { n })} · ${formatDateTime(v.timeCreated)}`;
    return v.id === currentDraftId ? `${text} ${t('compare.current')}` : text;
  };

  const restore = async (v: Version) => {
    if (!target) return;
    send({ type: 'RESTORE', id: v.id });
    try {
      await restoreVersion(target, v.content);
      send({ type: 'RESTORED' });
      showToast(t('compare.restored', { time: formatDateTime(v.timeCreated) }));
    } catch (err) {
      console.error('[restoreVersion]', err);
      send({ type: 'RESTORE_FAILED' });
      showErrorToast(errorText(err) || t('compare.restoreFailed'));
    }
  };

  const side = (which: 'from' | 'to', v: Version | undefined) => (
    <div className="compare-side" data-side={which}>
      <label className="compare-pick">
        <span>{t(which === 'from' ? 'compare.from' : 'compare.to')}</span>
        <select
          value={v?.id ?? ''}
          disabled={!versions || state.status === 'restoring'}
          onChange={(e) => send({ type: which === 'from' ? 'PICK_FROM' : 'PICK_TO', id: e.target.value })}
        >
          {versions?.map((o) => (
            <option key={o.id} value={o.id}>
              {label(o)}
            </option>
          ))}
        </select>
      </label>
      {v && v.id !== currentDraftId && (
        <Button
          size="sm"
          variant="outline"
          disabled={dirty || state.status === 'restoring'}
          onClick={() => void restore(v)}
        >
          {t('compare.restore')}
        </Button>
      )}
    </div>
  );

  let body;
  if (state.status === 'loading') {
    body = (
      <div className="compare-status">
        <Spinner />
        <span>{t('common.loading')}</span>
      </div>
    );
  } else if (state.status === 'failed') {
    body = <div className="compare-status compare-error">{state.message || t('error.loadFailed')}</div>;
  } else if (diff) {
    body = (
      <>
        <div className="compare-summary">
          <span data-testid="compare-count">
            {from?.id === to?.id
              ? t('compare.sameVersion')
              : diff.added + diff.removed === 0
                ? t('compare.identical')
                : t('compare.changed', { added: diff.added, removed: diff.removed })}
          </span>
          {diff.coarse && <span className="compare-note">{t('compare.coarse')}</span>}
        </div>
        <DiffView segments={diff.segments} layout={state.layout} />
        {dirty && <p className="compare-note">{t('compare.restoreUnsaved')}</p>}
      </>
    );
  }

  return (
    <Dialog open title={t('compare.title')} onClose={close} className="compare-dialog">
      <div className="compare-toolbar">
        {side('from', from)}
        <span className="compare-arrow">→</span>
        {side('to', to)}
        <span className="flex-1" />
        <div className="compare-layout" role="group">
          {(['inline', 'split'] as const).map((layout) => (
            <button
              key={layout}
              type="button"
              className={cn('compare-layout-btn', state.layout === layout && 'compare-layout-active')}
              aria-pressed={state.layout === layout}
              onClick={() => state.layout !== layout && send({ type: 'TOGGLE_LAYOUT' })}
            >
              {t(layout === 'inline' ? 'compare.inline' : 'compare.sideBySide')}
            </button>
          ))}
        </div>
      </div>
      <div className="compare-body">{body}</div>
    </Dialog>
  );
}
