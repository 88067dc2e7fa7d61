// Building blocks of drop-down menus: the "more" button, panel, group label, item, radio row
// and separator.
import { forwardRef, useImperativeHandle, type HTMLAttributes, type ReactNode } from 'react';
import { useT } from '../i18n';
import { Icon } from './Icon';
import { useMenuKeys } from './useMenuKeys';
import { cn } from './utils';

interface MoreButtonProps extends Omit<HTMLAttributes<HTMLButtonElement>, 'onClick' | 'type'> {
  open: boolean;
  onToggle: () => void;
  iconSize: number;
}

/** The "…" button that opens a row's menu, announced as a menu button with its state. */
export function MoreButton({ open, onToggle, iconSize, ...rest }: MoreButtonProps) {
  const t = useT();
  return (
    <button type="button" aria-label={t('a11y.more')} aria-haspopup="menu" aria-expanded={open} onClick={onToggle} {...rest}>
      <Icon name="more" size={iconSize} />
    </button>
  );
}

export function MenuBackdrop({ onClose }: { onClose: () => void }) {
  return <div className="menu-backdrop" onClick={onClose} />;
}

interface MenuPanelProps extends Omit<HTMLAttributes<HTMLDivElement>, 'role' | 'onKeyDown'> {
  children: ReactNode;
  /** Closes the menu; Escape and Tab call it. Without it the keys only move and activate. */
  onClose?: () => void;
}

/**
 * The open menu. Mount it only while the menu is open: it takes the focus to its first item
 * on mount and gives it back to the opener when it goes away.
 */
export const MenuPanel = forwardRef<HTMLDivElement, MenuPanelProps>(function MenuPanel(
  { children, className, onClose, ...rest },
  forwarded,
) {
  const { ref, onKeyDown } = useMenuKeys(() => onClose?.());
  useImperativeHandle(forwarded, () => ref.current as HTMLDivElement);
  return (
    <div {...rest} ref={ref} className={cn('menu-panel', className)} role="menu" onKeyDown={onKeyDown}>
      {children}
    </div>
  );
});

export function MenuLabel({ children }: { children: ReactNode }) {
  return <div className="menu-label">{children}</div>;
}

export function MenuSep() {
  return <div className="menu-sep" role="separator" />;
}

interface MenuItemProps extends Omit<HTMLAttributes<HTMLDivElement>, 'onClick' | 'role'> {
  onClick?: () => void;
  disabled?: boolean;
  children: ReactNode;
}

export function MenuItem({ onClick, disabled, className, children, ...rest }: MenuItemProps) {
  return (
    <div
      {...rest}
      className={cn('menu-item', disabled && 'menu-item-disabled', className)}
      role="menuitem"
      tabIndex={-1}
      aria-disabled={disabled || undefined}
      onClick={() => {
        if (!disabled) onClick?.();
      }}
    >
      {children}
    </div>
  );
}

export function MenuRadio({ checked, onClick, children }: { checked: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <div className={cn('menu-radio', checked && 'checked')} role="menuitemradio" aria-checked={checked} tabIndex={-1} onClick={onClick}>
      <span className="menu-radio-dot" />
      <span>{children}</span>
    </div>
  );
}
