// Building blocks of drop-down menus: panel, group label, item, radio row and separator.
import type { CSSProperties, ReactNode } from 'react';
import { cn } from './utils';

export function MenuBackdrop({ onClose }: { onClose: () => void }) {
  return <div className="menu-backdrop" onClick={onClose} />;
}

export function MenuPanel({ children, className, style }: { children: ReactNode; className?: string; style?: CSSProperties }) {
  return (
    <div className={cn('menu-panel', className)} style={style} role="menu">
      {children}
    </div>
  );
}

export function MenuLabel({ children }: { children: ReactNode }) {
  return <div className="menu-label">{children}</div>;
}

export function MenuSep() {
  return <div className="menu-sep" role="separator" />;
}

interface MenuItemProps {
  onClick?: () => void;
  disabled?: boolean;
  className?: string;
  children: ReactNode;
}

export function MenuItem({ onClick, disabled, className, children }: MenuItemProps) {
  return (
    <div
      className={cn('menu-item', disabled && 'menu-item-disabled', className)}
      role="menuitem"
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
    <div className={cn('menu-radio', checked && 'checked')} role="menuitemradio" aria-checked={checked} onClick={onClick}>
      <span className="menu-radio-dot" />
      <span>{children}</span>
    </div>
  );
}
