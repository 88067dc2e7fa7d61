import { create } from 'zustand';

/** A request to mark a match once its paragraph or attachment is shown in the text box. */
export interface MatchMark {
  /** `p:<paragraph id>` or `a:<attachment type>`, as `markTargetKey` builds it. */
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
}

export const markTargetKey = (paragraphId: string | null | undefined, attachmentType: string | null | undefined) =>
  attachmentType ? `a:${attachmentType}` : paragraphId ? `p:${paragraphId}` : '';

// Never reused, so a finished mark can never be mistaken for a new one.
let lastSeq = 0;

export const useMatchMarkStore = create<MatchMarkState>()((set, get) => ({
  mark: null,
  request: (mark) => set({ mark: { ...mark, seq: ++lastSeq } }),
  done: (seq) => {
    if (get().mark?.seq === seq) set({ mark: null });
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
