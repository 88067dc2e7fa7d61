import { useRef, useState, type ReactNode } from 'react';
import { getStorage } from '../storage';
import { storePreference } from '../uiPrefs';
import { cn } from '../ui/utils';
import { ResizeHandle } from './ResizeHandle';
import { useDrag } from './useDrag';

interface SplitPanelProps {
  left: ReactNode;
  right: ReactNode;
  storageKey: string;
  /** Accessible name of the divider. */
  handleLabel: string;
  defaultFraction?: number;
  min?: number;
  max?: number;
  className?: string;
}

/** One arrow key press moves the divider by this share of the row. */
const KEY_STEP = 0.05;

export function initialFraction(storageKey: string, fallback: number): number {
  const stored = Number.parseFloat(String(getStorage(storageKey)));
  return Number.isFinite(stored) ? stored : fallback;
}

/** Two panes with a divider; the fraction is stored once per drag, on release, and per key press. */
export function SplitPanel({ left, right, storageKey, handleLabel, defaultFraction = 0.5, min = 0.15, max = 0.85, className }: SplitPanelProps) {
  const [fraction, setFraction] = useState(() => initialFraction(storageKey, defaultFraction));
  const rowRef = useRef<HTMLDivElement>(null);
  const drag = useDrag();

  const startDrag = (event: React.MouseEvent) => {
    let last = fraction;
    drag.start(event, {
      onMove: (e) => {
        const row = rowRef.current;
        if (!row) return;
        const rect = row.getBoundingClientRect();
        if (rect.width <= 0) return;
        last = Math.min(max, Math.max(min, (e.clientX - rect.left) / rect.width));
        setFraction(last);
      },
      onEnd: () => storePreference(storageKey, String(last)),
    });
  };

  // The handle speaks in whole percent, which is what a screen reader announces.
  const setPercent = (percent: number) => {
    const next = percent / 100;
    setFraction(next);
    storePreference(storageKey, String(next));
  };

  return (
    <div ref={rowRef} className={cn('split-row', className)}>
      <div className="split-left" style={{ flexBasis: `${fraction * 100}%` }}>
        {left}
      </div>
      <ResizeHandle
        label={handleLabel}
        value={fraction * 100}
        min={min * 100}
        max={max * 100}
        step={KEY_STEP * 100}
        onChange={setPercent}
        data-split-handle
        onMouseDown={startDrag}
        onClick={(e) => e.stopPropagation()}
      />
      <div className="split-right">{right}</div>
    </div>
  );
}
