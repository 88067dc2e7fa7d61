import { getStorage, setStorage } from '../../core/storage';

// The last view of each article, in local storage: a convenience that may be lost with the
// web view's origin, unlike unsaved text, which the service keeps.

export const LAST_VIEW_KEY = 'quillora:last-view';

export type LastView =
  | { type: 'fulltext' }
  | { type: 'attachment'; attachmentId: string }
  | { type: 'chapter'; chapterId: string }
  | { type: 'paragraph'; chapterId: string; paragraphId: string };

type LastViewMap = Record<string, LastView>;

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** A missing, unparsable or non-object value reads as the empty map. */
export function readMap<T extends Record<string, unknown>>(key: string): T {
  const text = getStorage<unknown>(key);
  if (typeof text !== 'string') return {} as T;
  try {
    const parsed: unknown = JSON.parse(text);
    return (isPlainObject(parsed) ? parsed : {}) as T;
  } catch {
    return {} as T;
  }
}

/** False when local storage refused the write (full or disabled). */
export function writeMap(key: string, map: Record<string, unknown>): boolean {
  return setStorage(key, JSON.stringify(map));
}

export function getLastView(docId: string): LastView | null {
  const view = readMap<LastViewMap>(LAST_VIEW_KEY)[docId];
  return isPlainObject(view) && typeof view.type === 'string' ? view : null;
}

export function saveLastView(docId: string, view: LastView): void {
  const map = readMap<LastViewMap>(LAST_VIEW_KEY);
  map[docId] = view;
  writeMap(LAST_VIEW_KEY, map);
}
