import { useRef, useState, type ReactNode } from 'react';
import { getStorage, setStorage } from '../storage';
import { cn } from '../ui/utils';

interface SplitPanelProps {
  left: ReactNode;
  right: ReactNode;
  storageKey: string;
  defaultFraction?: number;
  min?: number;
  max?: number;
  className?: string;
}

export function initialFraction(storageKey: string, fallback: number): number {
  const stored = Number.parseFloat(String(getStorage(storageKey)));
  return Number.isFinite(stored) ? stored : fallback;
}

/** Two panes with a draggable divider; the fraction is stored once per drag, on release. */
export function SplitPanel({ left, right, storageKey, defaultFraction = 0.5, min = 0.15, max = 0.85, className }: SplitPanelProps) {
  const [fraction, setFraction] = useState(() => initialFraction(storageKey, defaultFraction));
  const rowRef = useRef<HTMLDivElement>(null);

  const startDrag = (event: React.MouseEvent) => {
    event.preventDefault();
    let last = fraction;
    const onMove = (e: MouseEvent) => {
      const row = rowRef.current;
      if (!row) return;
      const rect = row.getBoundingClientRect();
      if (rect.width <= 0) return;
      last = Math.min(max, Math.max(min, (e.clientX - rect.left) / rect.width));
      setFraction(last);
    };
    const onUp = () => {
      document.removeEventListener('mousemove', onMove);
      document.removeEventListener('mouseup', onUp);
      setStorage(storageKey, String(last));
    };
    document.addEventListener('mousemove', onMove);
    document.addEventListener('mouseup', onUp);
  };

  return (
    <div ref={rowRef} className={cn('split-row', className)}>
      <div className="split-left" style={{ flexBasis: `${fraction * 100}%` }}>
        {left}
      </div>
      <div
        className="resize-handle"
        data-resizable-handle
        data-split-handle
        onMouseDown={startDrag}
        onClick={(e) => e.stopPropagation()}
      />
      <div className="split-right">{right}</div>
    </div>
  );
}
