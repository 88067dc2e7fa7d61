import { memo, useMemo } from 'react';
import { cutIntoBlocks } from './readOnlyBlocks';

/** The full text or a chapter, drawn in blocks so that only what is in view is laid out. */
export const ReadOnlyText = memo(function ReadOnlyText({ text }: { text: string }) {
  const blocks = useMemo(() => cutIntoBlocks(text), [text]);
  return (
    <div className="editor-readonly">
      {blocks.map((block, i) => (
        <div key={i} className="editor-readonly-block">
          {block}
        </div>
      ))}
    </div>
  );
});
