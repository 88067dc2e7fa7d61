/** What the service holds for one target. */
export interface StoredSnapshot {
  content: string;
  baseVersionId: string;
}

/**
 * The service's snapshot actions over a plain map keyed "p:<paragraph>" or "a:<type>", for
 * tests of the editor; which snapshots are obsolete is the service's own test's business.
 */
export function fakeSnapshots(chapterOf: (paragraphId: string) => string) {
  const stored = new Map<string, StoredSnapshot>();
  const keyOf = (p: Record<string, unknown>) => (p.type ? `a:${String(p.type)}` : `p:${String(p.paragraphId)}`);
  return {
    stored,
    handlers: {
      'snapshots.get': () =>
        [...stored.entries()].map(([key, s]) =>
          key.startsWith('a:')
            ? { type: key.slice(2), ...s, updatedAt: '' }
            : { paragraphId: key.slice(2), chapterId: chapterOf(key.slice(2)), ...s, updatedAt: '' },
        ),
      'snapshots.put': (p: Record<string, unknown>) => {
        stored.set(keyOf(p), { content: String(p.content), baseVersionId: String(p.baseVersionId ?? '') });
        return { updatedAt: '' };
      },
      'snapshots.drop': (p: Record<string, unknown>) => ({ dropped: stored.delete(keyOf(p)) }),
    },
  };
}
