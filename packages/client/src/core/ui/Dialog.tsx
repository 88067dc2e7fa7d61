import { useEffect, useId, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { useT } from '../i18n';
import { isComposingKey } from './composition';
import { Icon } from './Icon';
import { cn } from './utils';

interface DialogProps {
  open: boolean;
  title?: ReactNode;
  onClose?: () => void;
  className?: string;
  children?: ReactNode;
}

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), textarea:not([disabled]), select:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusables(panel: HTMLElement): HTMLElement[] {
  return Array.from(panel.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => !el.closest('[hidden]'));
}

/**
 * A modal dialog as keyboard and screen-reader users expect it: its title names it, focus
 * moves in when it opens, Tab stays inside, Escape closes it, and focus goes back to where
 * it was when it closes.
 */
export function Dialog({ open, title, onClose, className, children }: DialogProps) {
  const t = useT();
  const titleId = useId();
  const panelRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const before = document.activeElement as HTMLElement | null;
    const panel = panelRef.current;
    if (panel && !panel.contains(document.activeElement)) {
      // Prefer the first control of the body over the close button in the title.
      const inside = focusables(panel);
      (inside.find((el) => !el.classList.contains('dialog-close')) ?? inside[0] ?? panel).focus();
    }
    return () => {
      if (before && document.contains(before)) before.focus();
    };
  }, [open]);

  if (!open) return null;

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Escape' && onClose && !isComposingKey(event)) {
      event.stopPropagation();
      onClose();
      return;
    }
    if (event.key !== 'Tab' || !panelRef.current) return;
    const inside = focusables(panelRef.current);
    if (inside.length === 0) {
      event.preventDefault();
      return;
    }
    const first = inside[0];
    const last = inside[inside.length - 1];
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  const hasTitle = title != null && title !== '';
  return (
    <div className="dialog-backdrop" onClick={() => onClose?.()}>
      <div
        ref={panelRef}
        className={cn('dialog-panel', className)}
        role="dialog"
        aria-modal="true"
        aria-labelledby={hasTitle ? titleId : undefined}
        tabIndex={-1}
        onKeyDown={onKeyDown}
        onClick={(e) => e.stopPropagation()}
      >
        {hasTitle && (
          <div className="dialog-title">
            <span id={titleId}>{title}</span>
            <span className="flex-1" />
            <button type="button" className="dialog-close hover-accent" aria-label={t('common.close')} onClick={() => onClose?.()}>
              <Icon name="close" size={24} />
            </button>
          </div>
        )}
        {children}
      </div>
    </div>
  );
}
