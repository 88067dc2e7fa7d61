/**
 * Which blocks of a read-only text are drawn, and when. A whole novel's full text is about 500
 * blocks; putting them all into the page in one go held the page for 100–250 ms while it opened.
 * They are drawn from the top in slices, one slice per task, and the blocks not drawn yet are
 * stood in for by one space of their estimated height, so the scroll bar is already right and
 * nothing in view moves when a slice arrives.
 */

/** Enough characters for any view's first screen, and cheap to draw with the rest of the page. */
export const FIRST_SLICE_CHARS = 8_000;
/** One later slice: drawn, styled and laid out in well under 50 ms on a slow machine. */
export const SLICE_CHARS = 150_000;

/**
 * The end (exclusive) of the slice that starts at block `from` and holds at least one block and
 * about `budget` characters. A block is never split; a long block makes a slice of its own.
 */
export function sliceEnd(lengths: readonly number[], from: number, budget: number): number {
  let end = Math.max(0, from);
  let chars = 0;
  while (end < lengths.length && (end === from || chars + lengths[end] <= budget)) {
    chars += lengths[end];
    end += 1;
  }
  return Math.min(end, lengths.length);
}

/** `sums[i]` is the height of the blocks before block `i`; `sums[heights.length]` is the whole. */
export function heightSums(heights: readonly number[]): number[] {
  const sums = new Array<number>(heights.length + 1);
  sums[0] = 0;
  for (let i = 0; i < heights.length; i++) sums[i + 1] = sums[i] + heights[i];
  return sums;
}

/**
 * How many blocks must be drawn so that the view, scrolled to `viewBottom` pixels below the
 * start of the first block not drawn (`drawn`), shows drawn text: every block that starts above
 * the view's bottom, by the estimated heights `sums`. Never fewer than `drawn`.
 */
export function blocksToCover(sums: readonly number[], drawn: number, viewBottom: number): number {
  const blocks = sums.length - 1;
  if (drawn >= blocks || viewBottom <= 0) return Math.min(Math.max(drawn, 0), blocks);
  const target = sums[drawn] + viewBottom;
  // The first block starting at or below the target; the ones before it reach into the view.
  let lo = drawn;
  let hi = blocks;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sums[mid] < target) lo = mid + 1;
    else hi = mid;
  }
  return Math.max(drawn + 1, lo);
}
