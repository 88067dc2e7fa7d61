import { getStorage, setStorage } from '../../core/storage';

// Two maps in local storage, each keyed by article id. Every write rewrites the whole map: they
// are small, and this keeps concurrent editors of different articles from clobbering entries.

export const SNAPSHOTS_KEY = 'quillora:unsaved-drafts';
export const LAST_VIEW_KEY = 'quillora:last-view';

export interface DraftSnapshot {
  content: string;
  /** Milliseconds since 1970 by the client's clock. */
  updatedAt: number;
}

export type LastView =
  | { type: 'fulltext' }
  | { type: 'attachment'; attachmentId: string }
  | { type: 'chapter'; chapterId: string }
  | { type: 'paragraph'; chapterId: string; paragraphId: string };

type SnapshotMap = Record<string, Record<string, DraftSnapshot>>;
type LastViewMap = Record<string, LastView>;

function isPlainObject(value: unknown): value is Record<string, unknown> {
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

/** Target key of an editable view: "p:<chapter>/<paragraph>", "a:<type>", or "" otherwise. */
export function targetKeyOf(
  selection: { chapterId: string; paragraphId: string } | null,
  attachmentType: string | null,
): string {
  if (attachmentType) return `a:${attachmentType}`;
  if (selection) return `p:${selection.chapterId}/${selection.paragraphId}`;
  return '';
}

export function getDraftSnapshot(docId: string, targetKey: string): DraftSnapshot | null {
  const entry = readMap<SnapshotMap>(SNAPSHOTS_KEY)[docId]?.[targetKey];
  return isPlainObject(entry) && typeof entry.content === 'string' ? entry : null;
}

/** False when the snapshot could not be written. */
export function saveDraftSnapshot(docId: string, targetKey: string, content: string): boolean {
  const map = readMap<SnapshotMap>(SNAPSHOTS_KEY);
  const forDoc = isPlainObject(map[docId]) ? map[docId] : {};
  map[docId] = { ...forDoc, [targetKey]: { content, updatedAt: Date.now() } };
  return writeMap(SNAPSHOTS_KEY, map);
}

export function clearDraftSnapshot(docId: string, targetKey: string): void {
  const map = readMap<SnapshotMap>(SNAPSHOTS_KEY);
  const forDoc = map[docId];
  if (!isPlainObject(forDoc)) return;
  delete forDoc[targetKey];
  if (Object.keys(forDoc).length === 0) delete map[docId];
  writeMap(SNAPSHOTS_KEY, map);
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
