import { useSyncExternalStore } from 'react';
import { getToast, subscribeToast } from './toast';
import { cn } from './utils';

export function ToastHost() {
  const toast = useSyncExternalStore(subscribeToast, getToast);
  if (!toast) return null;
  return (
    <div className="toast-layer">
      {/* keyed by id so every new toast plays its entry animation again */}
      <div key={toast.id} className={cn('toast', toast.kind === 'error' && 'toast-error')} role="status">
        {toast.message}
      </div>
    </div>
  );
}
