import { describe, expect, it } from 'vitest';
import { placeInsideWindow, tabMenuCounts } from './tabMenuLayout';

describe('tab menu', () => {
  it.each([
    [4, 0, { right: 3, others: 3 }],
    [4, 3, { right: 0, others: 3 }],
    [1, 0, { right: 0, others: 0 }],
  ])('%i tabs, clicked at %i', (total, index, counts) => {
    expect(tabMenuCounts(total, index)).toEqual(counts);
  });

  const panel = { width: 140, height: 80 };
  const win = { width: 1000, height: 600 };
  it.each([
    ['inside the window: at the pointer', 100, 100, { left: 100, top: 100 }],
    ['near the right edge: 8 px from it', 990, 100, { left: 852, top: 100 }],
    ['near the bottom edge: 8 px from it', 100, 590, { left: 100, top: 512 }],
    ['window smaller than the panel: pinned at 0', 50, 50, { left: 0, top: 0 }, { width: 100, height: 60 }],
  ])('%s', (_name, x, y, expected, window = win) => {
    expect(placeInsideWindow(x, y, panel, window)).toEqual(expected);
  });
});
