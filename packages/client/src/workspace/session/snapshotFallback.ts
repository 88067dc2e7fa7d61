import { isPlainObject, readMap, writeMap } from './lastView';

// Unsaved text the service could not take (it was unreachable, or the page was going away
// before it could answer). Local storage belongs to the page's origin, so this only helps a
// reload on the same port; the entries move into the service at the next start.

export const FALLBACK_KEY = 'quillora:unsaved-drafts';

export interface FallbackSnapshot {
  content: string;
  baseVersionId: string;
}

type FallbackMap = Record<string, Record<string, FallbackSnapshot>>;

function isSnapshot(value: unknown): value is FallbackSnapshot {
  return isPlainObject(value) && typeof value.content === 'string';
}

/** False when local storage refused it too. */
export function keepLocally(docId: string, key: string, snapshot: FallbackSnapshot): boolean {
  const map = readMap<FallbackMap>(FALLBACK_KEY);
  const forDoc = isPlainObject(map[docId]) ? map[docId] : {};
  map[docId] = { ...forDoc, [key]: { content: snapshot.content, baseVersionId: snapshot.baseVersionId ?? '' } };
  return writeMap(FALLBACK_KEY, map);
}

export function forgetLocally(docId: string, key: string): void {
  const map = readMap<FallbackMap>(FALLBACK_KEY);
  const forDoc = map[docId];
  if (!isPlainObject(forDoc) || !(key in forDoc)) return;
  delete forDoc[key];
  if (Object.keys(forDoc).length === 0) delete map[docId];
  writeMap(FALLBACK_KEY, map);
}

/** Every kept entry, oldest article first as stored. Entries of an older format are skipped. */
export function locallyKept(): { docId: string; key: string; snapshot: FallbackSnapshot }[] {
  const out: { docId: string; key: string; snapshot: FallbackSnapshot }[] = [];
  for (const [docId, forDoc] of Object.entries(readMap<FallbackMap>(FALLBACK_KEY))) {
    if (!isPlainObject(forDoc)) continue;
    for (const [key, snapshot] of Object.entries(forDoc)) {
      if (isSnapshot(snapshot)) out.push({ docId, key, snapshot: { content: snapshot.content, baseVersionId: String(snapshot.baseVersionId ?? '') } });
    }
  }
  return out;
}
