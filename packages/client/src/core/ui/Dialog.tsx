import type { ReactNode } from 'react';
import { Icon } from './Icon';
import { cn } from './utils';

interface DialogProps {
  open: boolean;
  title?: ReactNode;
  onClose?: () => void;
  className?: string;
  children?: ReactNode;
}

export function Dialog({ open, title, onClose, className, children }: DialogProps) {
  if (!open) return null;
  return (
    <div className="dialog-backdrop" onClick={() => onClose?.()}>
      <div className={cn('dialog-panel', className)} role="dialog" aria-modal="true" onClick={(e) => e.stopPropagation()}>
        {title != null && title !== '' && (
          <div className="dialog-title">
            <span>{title}</span>
            <span className="flex-1" />
            <button type="button" className="dialog-close hover-accent" aria-label="close" onClick={() => onClose?.()}>
              <Icon name="close" size={24} />
            </button>
          </div>
        )}
        {children}
      </div>
    </div>
  );
}
