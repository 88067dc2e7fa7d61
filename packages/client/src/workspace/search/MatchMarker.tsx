import { useEffect, useRef } from 'react';
import { locateMatch, useMatchMarkStore } from './matchMarkStore';

export interface MatchMarkerProps {
  /** The target key of the text the box holds now (it changes together with that text). */
  targetKey: string;
  content: string;
  loading: boolean;
}

const TEXT_BOX = 'textarea.editor-textarea';

/**
 * Once the paragraph or attachment of a chosen hit is in the text box, selects the match there.
 * It acts once: when the opened text does not hold the match the mark is dropped, so a later
 * keystroke that happens to type the query never moves the caret.
 */
export function MatchMarker({ targetKey, content, loading }: MatchMarkerProps) {
  const mark = useMatchMarkStore((s) => s.mark);
  const shownFor = useRef(0);
  useEffect(() => {
    if (!mark) return;
    if (mark.targetKey !== targetKey) {
      // The hit's text was shown and the writer moved on: the mark is no longer wanted.
      if (shownFor.current === mark.seq) useMatchMarkStore.getState().done(mark.seq);
      return;
    }
    shownFor.current = mark.seq;
    // The view switches before its text arrives; wait until the box holds it.
    const box = document.querySelector<HTMLTextAreaElement>(TEXT_BOX);
    if (loading || !box || box.value !== content) return;
    useMatchMarkStore.getState().done(mark.seq);
    const range = locateMatch(content, mark.query, mark.offset, mark.length);
    if (!range) return;
    // A caret placed before focusing is scrolled into view; then the whole match is selected.
    box.blur();
    box.setSelectionRange(range[0], range[0]);
    box.focus();
    box.setSelectionRange(range[0], range[1]);
  }, [mark, targetKey, content, loading]);
  return null;
}
