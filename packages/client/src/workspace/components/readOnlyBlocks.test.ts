import { describe, expect, it } from 'vitest';
import { cutIntoBlocks, estimateBlockLines } from './readOnlyBlocks';

describe('cutIntoBlocks', () => {
  it.each([
    ['empty text', '', 4, ['']],
    ['shorter than a block', 'ab\ncd', 4, ['ab\ncd']],
    ['cut at the first line end past the size', 'abcd\nef\ngh', 4, ['abcd', 'ef\ngh']],
    ['a blank line at the cut stays as a leading break', 'abcd\n\nefgh', 4, ['abcd', '\nefgh']],
    ['a line longer than a block is never cut inside', 'abcdefghij\nk', 4, ['abcdefghij', 'k']],
    ['one unbroken line stays whole', 'abcdefghij', 4, ['abcdefghij']],
    ['a trailing line end leaves an empty last block', 'abcd\n', 4, ['abcd', '']],
  ])('%s', (_name, text, size, blocks) => {
    expect(cutIntoBlocks(text, size)).toEqual(blocks);
  });

  it('keeps every character of a long composed text, with blocks near the size', () => {
    const paragraphs = Array.from({ length: 300 }, (_, i) => `第${i}段，夜色如墨。`.repeat(1 + (i % 37)));
    const text = `# 第一章\n\n${paragraphs.join('\n\n')}\n\n# 第二章\n\n（空）`;
    const blocks = cutIntoBlocks(text, 2000);
    expect(blocks.join('\n')).toBe(text);
    expect(blocks.length).toBeGreaterThan(10);
    const longestLine = Math.max(...text.split('\n').map((line) => line.length));
    for (const block of blocks.slice(0, -1)) {
      expect(block.length).toBeGreaterThanOrEqual(2000);
      expect(block.length).toBeLessThanOrEqual(2000 + longestLine);
    }
  });
});

describe('estimateBlockLines', () => {
  it.each([
    ['an empty block still takes a line', '', 10, 1],
    ['a line that fits', '夜色如墨', 10, 1],
    ['a line that wraps', '夜'.repeat(25), 10, 3],
    ['blank lines count', 'a\n\nb', 10, 3],
    ['each line wraps on its own', `${'夜'.repeat(11)}\n${'雨'.repeat(9)}`, 10, 3],
  ])('%s', (_name, block, charsPerLine, lines) => {
    expect(estimateBlockLines(block, charsPerLine)).toBe(lines);
  });
});
