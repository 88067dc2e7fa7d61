import type { CSSProperties, MouseEvent, ReactNode } from 'react';
import { cn } from './utils';

export type ButtonVariant = 'primary' | 'outline' | 'ghost' | 'destructive';
export type ButtonSize = 'default' | 'sm' | 'icon';

interface ButtonProps {
  variant?: ButtonVariant;
  size?: ButtonSize;
  disabled?: boolean;
  onClick?: (event: MouseEvent<HTMLButtonElement>) => void;
  onMouseDown?: (event: MouseEvent<HTMLButtonElement>) => void;
  className?: string;
  style?: CSSProperties;
  title?: string;
  children?: ReactNode;
}

export function Button({
  variant = 'primary',
  size = 'default',
  disabled = false,
  onClick,
  onMouseDown,
  className,
  style,
  title,
  children,
}: ButtonProps) {
  return (
    <button
      type="button"
      className={cn('btn', `btn-${variant}`, `btn-${size}`, disabled && 'btn-disabled', className)}
      style={style}
      title={title}
      aria-disabled={disabled || undefined}
      onMouseDown={onMouseDown}
      onClick={(event) => {
        if (!disabled) onClick?.(event);
      }}
    >
      {children}
    </button>
  );
}
