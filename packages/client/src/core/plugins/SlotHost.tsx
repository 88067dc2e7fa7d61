import { Component, type ReactNode } from 'react';
import { getPlugins } from './registry';

interface SlotHostProps {
  slot: string;
  ctx?: Record<string, unknown>;
  defaults?: ReactNode;
}

const EMPTY_CTX: Record<string, unknown> = {};

class SlotErrorBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    console.error('[SlotHost] render error:', error);
  }

  render() {
    return this.state.failed ? null : this.props.children;
  }
}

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
  return <SlotErrorBoundary>{node}</SlotErrorBoundary>;
}
