import { lazy, Suspense, useState } from 'react';
import { useT } from '../../core/i18n';
import { Dialog } from '../../core/ui/Dialog';
import { Spinner } from '../../core/ui/Spinner';

// The view and its chart library load only when the writer first opens it.
const ProgressView = lazy(() => import('./ProgressView'));

function BarsIcon() {
  return (
    <svg width="18" height="18" viewBox="0 0 18 18" aria-hidden="true" focusable="false">
      <rect x="2" y="9" width="3" height="7" rx="1" fill="currentColor" />
      <rect x="7.5" y="5" width="3" height="11" rx="1" fill="currentColor" />
      <rect x="13" y="2" width="3" height="14" rx="1" fill="currentColor" />
    </svg>
  );
}

/** The sidebar head's button that opens the article's writing progress. */
export function ProgressEntry({ docId }: { docId: string }) {
  const t = useT();
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        className="sidebar-icon-btn hover-accent"
        aria-label={t('progress.open')}
        title={t('progress.open')}
        aria-haspopup="dialog"
        onClick={() => setOpen(true)}
      >
        <BarsIcon />
      </button>
      {open && (
        <Suspense
          fallback={
            <Dialog open title={t('progress.title')} onClose={() => setOpen(false)}>
              <div className="pv-status">
                <Spinner />
                <span>{t('common.loading')}</span>
              </div>
            </Dialog>
          }
        >
          <ProgressView docId={docId} onClose={() => setOpen(false)} />
        </Suspense>
      )}
    </>
  );
}
