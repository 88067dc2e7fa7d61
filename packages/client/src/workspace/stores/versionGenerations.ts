/**
 * Tells a list reply that was asked for before the list changed here (a save, a deletion, an
 * expansion, a version chosen) from one asked for after: the older reply would drop the new
 * version or bring a deleted or replaced one back, so it is not applied.
 */
export function versionGenerations() {
  let tick = 0;
  const changedAt = new Map<string, number>();
  return {
    /** Call before sending a list request; hand the result to `isCurrent` with the reply. */
    start: () => tick,
    changed(key: string) {
      changedAt.set(key, ++tick);
    },
    isCurrent: (key: string, startedAt: number) => (changedAt.get(key) ?? 0) <= startedAt,
  };
}
