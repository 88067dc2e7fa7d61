import { create } from 'zustand';

/**
 * The places a running replace across the manuscript is changing, by target key
 * ("p:<chapter>/<paragraph>", "a:<type>"). The editor takes no typing there until the replace
 * has ended and its versions are shown: text typed meanwhile would sit on the text the replace
 * changed, and saving it would quietly undo the replace.
 */
interface ReplaceLock {
  docId: string;
  keys: ReadonlySet<string>;
}

export const useReplaceLock = create<{ lock: ReplaceLock | null }>(() => ({ lock: null }));

/** Locks the places; the returned function frees them (and only them). */
export function lockForReplace(docId: string, keys: readonly string[]): () => void {
  const lock: ReplaceLock = { docId, keys: new Set(keys) };
  useReplaceLock.setState({ lock });
  return () => {
    if (useReplaceLock.getState().lock === lock) useReplaceLock.setState({ lock: null });
  };
}

export const isLockedForReplace = (lock: ReplaceLock | null, docId: string, key: string | undefined) =>
  !!key && lock?.docId === docId && lock.keys.has(key);
