import type { HTMLAttributes, KeyboardEvent } from 'react';

export interface ResizeRange {
  min: number;
  max: number;
  /** How far one arrow key press moves the divider. */
  step: number;
}

/** The value a key asks for, or null for a key the handle leaves alone. */
export function keyedValue(key: string, value: number, { min, max, step }: ResizeRange): number | null {
  let next: number;
  if (key === 'ArrowLeft' || key === 'ArrowDown') next = value - step;
  else if (key === 'ArrowRight' || key === 'ArrowUp') next = value + step;
  else if (key === 'Home') next = min;
  else if (key === 'End') next = max;
  else return null;
  return Math.min(max, Math.max(min, next));
}

interface ResizeHandleProps extends ResizeRange, Omit<HTMLAttributes<HTMLDivElement>, 'onChange'> {
  label: string;
  value: number;
  onChange: (value: number) => void;
}

/** A vertical divider between two panes: dragged by mouse (by its owner), moved by arrow keys. */
export function ResizeHandle({ label, value, min, max, step, onChange, ...rest }: ResizeHandleProps) {
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const next = keyedValue(e.key, value, { min, max, step });
    if (next === null) return;
    e.preventDefault();
    if (next !== value) onChange(next);
  };
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label={label}
      aria-valuenow={Math.round(value)}
      aria-valuemin={Math.round(min)}
      aria-valuemax={Math.round(max)}
      tabIndex={0}
      className="resize-handle"
      data-resizable-handle
      onKeyDown={onKeyDown}
      {...rest}
    />
  );
}
