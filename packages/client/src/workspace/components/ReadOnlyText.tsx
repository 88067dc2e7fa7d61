import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import { FIRST_SLICE_CHARS, SLICE_CHARS, blocksToCover, heightSums, sliceEnd } from './blockSlices';
import { cutIntoBlocks, estimateBlockLines } from './readOnlyBlocks';

interface Measure {
  charsPerLine: number;
  lineHeight: number;
}

/** Characters per line and line height of the view, followed as the panel is resized. */
function useMeasure(ref: RefObject<HTMLDivElement | null>): Measure | null {
  const [measure, setMeasure] = useState<Measure | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const style = getComputedStyle(el);
    const fontSize = parseFloat(style.fontSize) || 13;
    const lineHeight = parseFloat(style.lineHeight) || fontSize * 1.5;
    const follow = (width: number) => {
      const charsPerLine = Math.max(1, Math.floor(width / fontSize));
      setMeasure((m) => (m?.charsPerLine === charsPerLine ? m : { charsPerLine, lineHeight }));
    };
    // Measured now, before the first paint, so the first frame already has the heights; the
    // view holds no text yet, so this layout is the page's, not a novel's.
    follow(el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight));
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(([entry]) => follow(entry.contentRect.width));
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref]);
  return measure;
}

/**
 * The full text or a chapter, drawn in blocks so that only what is in view is laid out. A block
 * not yet drawn is given the height its lines would take, so the scroll bar is close to true
 * and a jump to the end lands there.
 *
 * The blocks come into the page from the top, a slice per task (see `blockSlices`), so that
 * opening a whole novel never holds the page for long; what is in view is drawn first, and a
 * scroll or a copy ahead of the slices draws what it needs at once.
 */
export const ReadOnlyText = memo(function ReadOnlyText({ text }: { text: string }) {
  const ref = useRef<HTMLDivElement>(null);
  const measure = useMeasure(ref);
  const blocks = useMemo(() => cutIntoBlocks(text), [text]);
  const lengths = useMemo(() => blocks.map((block) => block.length), [blocks]);
  const heights = useMemo(
    () => measure && blocks.map((block) => Math.ceil(estimateBlockLines(block, measure.charsPerLine) * measure.lineHeight)),
    [blocks, measure],
  );
  const sums = useMemo(() => heights && heightSums(heights), [heights]);

  // Blocks drawn so far: none until the view is measured (the text's layout then falls in the
  // frame, not in the task that mounts the view), then at least the first slice. A new text
  // keeps what was drawn, so its view stays where it was.
  const [wanted, setWanted] = useState(0);
  const drawn = measure ? Math.min(blocks.length, Math.max(wanted, sliceEnd(lengths, 0, FIRST_SLICE_CHARS))) : 0;
  const complete = drawn >= blocks.length;

  // The next slice is asked for once the last one is committed, and React draws it in a task of
  // its own. (A timer on top of that often made each slice wait for one more frame.)
  useEffect(() => {
    if (complete || !measure) return;
    setWanted(sliceEnd(lengths, drawn, SLICE_CHARS));
  }, [complete, measure, drawn, lengths]);

  // A scroll into the part not drawn yet draws every block up to the view's bottom now.
  const onScroll = () => {
    const el = ref.current;
    const rest = el?.lastElementChild as HTMLElement | null;
    if (complete || !el || !sums || !rest?.classList.contains('editor-readonly-rest')) return;
    const bottom = el.scrollTop + el.clientHeight - rest.offsetTop;
    const needed = blocksToCover(sums, drawn, bottom);
    if (needed > drawn) setWanted(needed);
  };
  // A copy takes the whole selection: the blocks not drawn yet are put in before the browser
  // reads it. React takes the stand-in out before it adds them, so a selection that ended past
  // the stand-in is carried to the new end.
  const onCopy = () => {
    const el = ref.current;
    if (complete || !el) return;
    const selection = getSelection();
    const range = selection && selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
    const toEnd = range !== null && range.endContainer === el && range.endOffset > drawn;
    flushSync(() => setWanted(blocks.length));
    if (toEnd) range.setEnd(el, el.childNodes.length);
  };

  return (
    <div className="editor-readonly" ref={ref} onScroll={onScroll} onCopy={onCopy}>
      {blocks.slice(0, drawn).map((block, i) => (
        <div
          key={i}
          className="editor-readonly-block"
          style={heights ? { containIntrinsicSize: `auto ${heights[i]}px` } : undefined}
        >
          {block}
        </div>
      ))}
      {!complete && (
        <div className="editor-readonly-rest" aria-hidden style={sums ? { height: sums[blocks.length] - sums[drawn] } : undefined} />
      )}
    </div>
  );
});
