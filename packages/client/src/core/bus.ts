// In-page publish/subscribe used by stores and pages to announce events plugins may hear.
export type BusHandler = (payload?: any) => void;

const handlers = new Map<string, Set<BusHandler>>();

function on(event: string, handler: BusHandler): () => void {
  let set = handlers.get(event);
  if (!set) {
    set = new Set();
    handlers.set(event, set);
  }
  set.add(handler);
  return () => off(event, handler);
}

function off(event: string, handler: BusHandler): void {
  handlers.get(event)?.delete(handler);
}

function emit(event: string, payload?: unknown): void {
  const set = handlers.get(event);
  if (!set || set.size === 0) return;
  // A snapshot keeps subscribe/unsubscribe during an emit from affecting this round.
  for (const handler of [...set]) {
    try {
      handler(payload);
    } catch (err) {
      console.error(`[bus] handler error for "${event}"`, err);
    }
  }
}

export const eventBus = { on, off, emit };
