import { create } from 'zustand';
import { accessTokenHeader } from '../../core/accessToken';
import { client, isNetworkError } from '../../core/rpc';
import { forgetLocally, keepLocally, locallyKept } from './snapshotFallback';

// Unsaved text, kept by the service: one snapshot per paragraph or attachment, with the id of
// the version it was typed on. The service decides what is obsolete (its base is no longer
// current and its text is stored as a version), so no clock is ever compared. Each article's
// snapshots are read once when it opens and then held here, so opening a target can decide
// at once whether to offer its text.

export interface DraftSnapshot {
  content: string;
  /** The version the text was typed on; "" when the target had none. */
  baseVersionId: string;
  /** When the service stored it (ISO time); shown, never compared. */
  updatedAt: string;
}

interface ServiceSnapshot extends DraftSnapshot {
  paragraphId?: string;
  chapterId?: string;
  type?: string;
}

type TargetParams = { paragraphId: string } | { type: string };

/** Target key of an editable view: "p:<chapter>/<paragraph>", "a:<type>", or "" otherwise. */
export function targetKeyOf(
  selection: { chapterId: string; paragraphId: string } | null,
  attachmentType: string | null,
): string {
  if (attachmentType) return `a:${attachmentType}`;
  if (selection) return `p:${selection.chapterId}/${selection.paragraphId}`;
  return '';
}

/** How the service names the target of a key; the chapter is not needed. */
export function targetParams(key: string): TargetParams | null {
  if (key.startsWith('a:') && key.length > 2) return { type: key.slice(2) };
  const slash = key.indexOf('/');
  if (key.startsWith('p:') && slash > 2 && slash < key.length - 1) return { paragraphId: key.slice(slash + 1) };
  return null;
}

const held = new Map<string, Map<string, DraftSnapshot>>();

/**
 * Whether each article's snapshots have been read. Until they are, no target of the article
 * opens for typing: a keystroke's snapshot would write over unsaved text never offered.
 */
export type SnapshotReading = 'reading' | 'read' | 'failed';
export const useSnapshotReading = create<Record<string, SnapshotReading>>(() => ({}));
const setReading = (docId: string, reading: SnapshotReading) => useSnapshotReading.setState({ [docId]: reading });

function hold(docId: string, key: string, snapshot: DraftSnapshot | null) {
  let forDoc = held.get(docId);
  if (!forDoc) held.set(docId, (forDoc = new Map()));
  if (snapshot) forDoc.set(key, snapshot);
  else forDoc.delete(key);
}

let moving: Promise<void> | null = null;

/**
 * Moves snapshots kept in local storage (while the service could not be reached) into the
 * service. Runs once per page; a target deleted meanwhile drops its entry, one the service
 * still cannot take stays for the next start.
 */
export function moveLocalSnapshots(): Promise<void> {
  if (!moving) {
    moving = (async () => {
      for (const { docId, key, snapshot } of locallyKept()) {
        const target = targetParams(key);
        if (!target) {
          forgetLocally(docId, key);
          continue;
        }
        try {
          await client.rpc('snapshots.put', { docId, ...target, content: snapshot.content, baseVersionId: snapshot.baseVersionId });
          forgetLocally(docId, key);
        } catch (err) {
          if (isNetworkError(err)) {
            moving = null;
            return;
          }
          // The service refused it for good (its paragraph was deleted, say).
          console.warn('[snapshots] a locally kept snapshot was refused', err);
          forgetLocally(docId, key);
        }
      }
    })();
  }
  return moving;
}

/** Reads the article's snapshots from the service (after moving locally kept ones there). */
export async function loadDraftSnapshots(docId: string): Promise<void> {
  setReading(docId, 'reading');
  let list: ServiceSnapshot[];
  try {
    await moveLocalSnapshots();
    list = await client.rpc<ServiceSnapshot[]>('snapshots.get', { docId });
  } catch (err) {
    setReading(docId, 'failed');
    throw err;
  }
  const forDoc = new Map<string, DraftSnapshot>();
  for (const s of Array.isArray(list) ? list : []) {
    const key = s.type
      ? targetKeyOf(null, s.type)
      : s.paragraphId && s.chapterId
        ? targetKeyOf({ chapterId: s.chapterId, paragraphId: s.paragraphId }, null)
        : '';
    if (key && typeof s.content === 'string')
      forDoc.set(key, { content: s.content, baseVersionId: s.baseVersionId ?? '', updatedAt: s.updatedAt ?? '' });
  }
  held.set(docId, forDoc);
  setReading(docId, 'read');
}

export function getDraftSnapshot(docId: string, targetKey: string): DraftSnapshot | null {
  return held.get(docId)?.get(targetKey) ?? null;
}

/**
 * Stores the snapshot in the service, or in local storage when the service cannot be reached.
 * Rejects when neither took it.
 */
export async function saveDraftSnapshot(docId: string, targetKey: string, content: string, baseVersionId: string): Promise<void> {
  const target = targetParams(targetKey);
  if (!target) return;
  hold(docId, targetKey, { content, baseVersionId, updatedAt: new Date().toISOString() });
  try {
    await client.rpc('snapshots.put', { docId, ...target, content, baseVersionId });
    forgetLocally(docId, targetKey);
  } catch (err) {
    if (!isNetworkError(err) || !keepLocally(docId, targetKey, { content, baseVersionId })) throw err;
  }
}

/** Removes the snapshot (saved, or discarded by the writer). */
export async function clearDraftSnapshot(docId: string, targetKey: string): Promise<void> {
  const target = targetParams(targetKey);
  if (!target) return;
  hold(docId, targetKey, null);
  forgetLocally(docId, targetKey);
  await client.rpc('snapshots.drop', { docId, ...target });
}

// A request that may outlive the page has a body limit (64 KiB in all browsers); a text near
// it is kept locally as well, for a reload on this origin.
const KEEPALIVE_LIMIT = 60000;

/**
 * The page is going away: the snapshot leaves at once in a request the browser completes
 * after the page is gone. Nothing can wait for its answer.
 */
export function saveDraftSnapshotOnExit(docId: string, targetKey: string, content: string, baseVersionId: string, language: string): void {
  const target = targetParams(targetKey);
  if (!target) return;
  hold(docId, targetKey, { content, baseVersionId, updatedAt: new Date().toISOString() });
  const body = JSON.stringify({ docId, ...target, content, baseVersionId });
  const small = new TextEncoder().encode(body).length < KEEPALIVE_LIMIT;
  if (!small) keepLocally(docId, targetKey, { content, baseVersionId });
  try {
    void fetch('/api/snapshots.put', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Language': language, ...accessTokenHeader() },
      body,
      keepalive: small,
    }).catch((err) => console.warn('[snapshots] the snapshot sent on leaving failed', err));
  } catch (err) {
    console.warn('[snapshots] the snapshot could not be sent on leaving', err);
    keepLocally(docId, targetKey, { content, baseVersionId });
  }
}

/** For tests: forgets every held snapshot and the start-up move. */
export function resetHeldSnapshots(): void {
  held.clear();
  useSnapshotReading.setState({}, true);
  moving = null;
}
