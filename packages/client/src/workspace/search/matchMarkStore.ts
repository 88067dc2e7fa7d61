import { create } from 'zustand';
import { targetKeyOf } from '../session/snapshots';

/** A request to mark a match once its paragraph or attachment is shown in the text box. */
export interface MatchMark {
  /** The edited target's key, as `markTargetKey` builds it (the editor's own target key). */
  targetKey: string;
  query: string;
  offset: number;
  length: number;
  seq: number;
}

interface MatchMarkState {
  mark: MatchMark | null;
  request: (mark: Omit<MatchMark, 'seq'>) => void;
  done: (seq: number) => void;
  /** Drops any waiting mark (the writer typed: the caret is theirs). */
  clear: () => void;
}

export const markTargetKey = (
  chapterId: string | null | undefined,
  paragraphId: string | null | undefined,
  attachmentType: string | null | undefined,
) => {
  if (attachmentType) return targetKeyOf(null, attachmentType);
  return chapterId && paragraphId ? targetKeyOf({ chapterId, paragraphId }, null) : '';
};

// Never reused, so a finished mark can never be mistaken for a new one.
let lastSeq = 0;

export const useMatchMarkStore = create<MatchMarkState>()((set, get) => ({
  mark: null,
  request: (mark) => set({ mark: { ...mark, seq: ++lastSeq } }),
  done: (seq) => {
    if (get().mark?.seq === seq) set({ mark: null });
  },
  clear: () => {
    if (get().mark) set({ mark: null });
  },
}));

/**
 * Where to mark: the service's offset when the text there still is the query (ignoring case),
 * else the first place the query occurs now (the text may have changed since the search).
 */
export function locateMatch(text: string, query: string, offset: number, length: number): [number, number] | null {
  const fold = (s: string) => s.toLowerCase();
  if (fold(text.slice(offset, offset + length)) === fold(query)) return [offset, offset + length];
  const at = fold(text).indexOf(fold(query));
  return at < 0 ? null : [at, at + query.length];
}
