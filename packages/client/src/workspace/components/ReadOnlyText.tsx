import { memo, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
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
    if (!el || typeof ResizeObserver === 'undefined') return;
    const style = getComputedStyle(el);
    const fontSize = parseFloat(style.fontSize) || 13;
    const lineHeight = parseFloat(style.lineHeight) || fontSize * 1.5;
    const follow = (width: number) => {
      const charsPerLine = Math.max(1, Math.floor(width / fontSize));
      setMeasure((m) => (m?.charsPerLine === charsPerLine ? m : { charsPerLine, lineHeight }));
    };
    // Measured now, before the first paint, so the first frame already has the heights.
    follow(el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight));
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
 */
export const ReadOnlyText = memo(function ReadOnlyText({ text }: { text: string }) {
  const ref = useRef<HTMLDivElement>(null);
  const measure = useMeasure(ref);
  const blocks = useMemo(() => cutIntoBlocks(text), [text]);
  const heights = useMemo(
    () => measure && blocks.map((block) => Math.ceil(estimateBlockLines(block, measure.charsPerLine) * measure.lineHeight)),
    [blocks, measure],
  );
  return (
    <div className="editor-readonly" ref={ref}>
      {blocks.map((block, i) => (
        <div
          key={i}
          className="editor-readonly-block"
          style={heights ? { containIntrinsicSize: `auto ${heights[i]}px` } : undefined}
        >
          {block}
        </div>
      ))}
    </div>
  );
});
