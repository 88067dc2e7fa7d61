/**
 * Cuts a read-only text into blocks of at least `size` characters, each ending where a line
 * ends. The browser lays out only the blocks in view (`content-visibility`), which is what
 * keeps a whole novel's full text from costing a second of layout when it opens.
 *
 * The newline at a cut is dropped: the block boundary draws that line break, so the blocks
 * look, select and copy like the text they came from. `blocks.join('\n')` is the text.
 */
export function cutIntoBlocks(text: string, size = 2000): string[] {
  const blocks: string[] = [];
  let start = 0;
  while (text.length - start > size) {
    // Never inside a line: a cut there would show as a line break the writer did not type.
    const cut = text.indexOf('\n', start + size);
    if (cut < 0) break;
    blocks.push(text.slice(start, cut));
    start = cut + 1;
  }
  blocks.push(text.slice(start));
  return blocks;
}

/**
 * Lines a block takes when `charsPerLine` full-width characters fit on a line. Every character
 * is counted as full width, so Latin text comes out taller than it is: a block drawn later then
 * shrinks, and a jump to the end still lands on the end instead of short of it.
 */
export function estimateBlockLines(block: string, charsPerLine: number): number {
  let lines = 0;
  let start = 0;
  for (;;) {
    const end = block.indexOf('\n', start);
    const length = (end < 0 ? block.length : end) - start;
    lines += Math.max(1, Math.ceil(length / charsPerLine));
    if (end < 0) return lines;
    start = end + 1;
  }
}
