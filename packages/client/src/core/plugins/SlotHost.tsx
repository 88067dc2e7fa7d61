import type { ReactNode } from 'react';
import { ErrorBoundary } from '../ErrorBoundary';
import { getPlugins } from './registry';

interface SlotHostProps {
  slot: string;
  ctx?: Record<string, unknown>;
  defaults?: ReactNode;
}

const EMPTY_CTX: Record<string, unknown> = {};

/** A named place that plugins may fill or wrap, in registry order. */
export function SlotHost({ slot, ctx = EMPTY_CTX, defaults = null }: SlotHostProps) {
  let node: ReactNode = defaults;
  for (const plugin of getPlugins()) {
    const renderer = plugin.ui?.slots?.[slot];
    if (!renderer) continue;
    try {
      const next = renderer(node, ctx);
      if (next !== null && next !== undefined) node = next;
    } catch (err) {
      console.error(`[SlotHost] plugin "${plugin.id}" slot "${slot}" render error:`, err);
    }
  }
  // A plugin that throws while drawing loses its place, not the page around it.
  return (
    <ErrorBoundary where={`slot "${slot}"`} fallback={null}>
      {node}
    </ErrorBoundary>
  );
}
