import { useEffect } from 'react';
import { locateMatch, useMatchMarkStore } from './matchMarkStore';

export interface MatchMarkerProps {
  /** What the text box shows now (`markTargetKey`). */
  targetKey: string;
  content: string;
  loading: boolean;
}

const TEXT_BOX = 'textarea.editor-textarea';

/** Once the paragraph or attachment of a chosen hit is in the text box, selects the match there. */
export function MatchMarker({ targetKey, content, loading }: MatchMarkerProps) {
  const mark = useMatchMarkStore((s) => s.mark);
  useEffect(() => {
    if (!mark || loading || mark.targetKey !== targetKey) return;
    const box = document.querySelector<HTMLTextAreaElement>(TEXT_BOX);
    if (!box || box.value !== content) return;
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
