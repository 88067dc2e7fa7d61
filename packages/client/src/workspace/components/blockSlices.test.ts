import { describe, expect, it } from 'vitest';
import { blocksToCover, heightSums, sliceEnd } from './blockSlices';

describe('sliceEnd', () => {
  it.each([
    ['fills the budget with whole blocks', [3, 3, 3, 3], 0, 7, 2],
    ['a budget met exactly takes the block', [3, 3, 3], 0, 6, 2],
    ['a block over the budget still makes a slice of its own', [10, 3], 0, 4, 1],
    ['starts where the last slice ended', [3, 3, 3, 3], 2, 7, 4],
    ['stops at the end', [3, 3], 1, 100, 2],
    ['nothing left to draw', [3, 3], 2, 100, 2],
    ['no blocks', [], 0, 100, 0],
  ])('%s', (_name, lengths, from, budget, end) => {
    expect(sliceEnd(lengths, from, budget)).toBe(end);
  });

  it('draws every block once, in order, whatever the block sizes', () => {
    const lengths = Array.from({ length: 500 }, (_, i) => 2000 + ((i * 7919) % 900));
    const starts: number[] = [];
    for (let at = 0; at < lengths.length; at = sliceEnd(lengths, at, 60_000)) starts.push(at);
    expect(starts[0]).toBe(0);
    expect(starts.length).toBeGreaterThan(10);
    for (let i = 1; i < starts.length; i++) {
      const chars = lengths.slice(starts[i - 1], starts[i]).reduce((a, b) => a + b, 0);
      expect(chars).toBeLessThanOrEqual(60_000);
    }
  });
});

describe('blocksToCover', () => {
  // Four blocks of 100, 200, 100 and 50 px: they start at 0, 100, 300 and 400.
  const sums = heightSums([100, 200, 100, 50]);

  it('sums the heights before each block', () => {
    expect(sums).toEqual([0, 100, 300, 400, 450]);
  });

  it.each([
    ['the view ends above the part not drawn', 2, 0, 2],
    ['the view reaches into the first block not drawn', 2, 1, 3],
    ['a block starting exactly at the view bottom is not needed', 1, 200, 2],
    ['the view reaches past a block start', 1, 201, 3],
    ['a jump to the end draws every block', 1, 10_000, 4],
    ['everything drawn already', 4, 500, 4],
    ['a jump back up never takes blocks away', 3, -500, 3],
  ])('%s', (_name, drawn, viewBottom, needed) => {
    expect(blocksToCover(sums, drawn, viewBottom)).toBe(needed);
  });
});
