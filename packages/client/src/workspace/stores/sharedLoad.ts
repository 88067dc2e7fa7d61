/**
 * Concurrent loads of one key share one request. The table is no cache: the entry goes as soon
 * as the request ends, so the next call loads afresh.
 */
export function sharedLoad<T>(
  table: Map<string, Promise<T>>,
  key: string,
  start: () => Promise<T>,
): Promise<T> {
  const pending = table.get(key);
  if (pending) return pending;
  const request = start().finally(() => {
    if (table.get(key) === request) table.delete(key);
  });
  table.set(key, request);
  return request;
}

/** Rebuilds a list in the given id order from the records held; ids not held are dropped. */
export function rebuildInOrder<T extends { id: string }>(held: T[], order: string[]): T[] {
  const byId = new Map(held.map((item) => [item.id, item]));
  return order.flatMap((id) => {
    const item = byId.get(id);
    return item ? [item] : [];
  });
}
