/**
 * The next usable index from `from` in direction `dir`, wrapping round at either end; -1 when
 * nothing is usable. `from` may lie just outside the list (-1 or length) to start at an end.
 */
export function stepIndex(usable: readonly boolean[], from: number, dir: 1 | -1): number {
  const n = usable.length;
  for (let step = 1; step <= n; step++) {
    const i = (((from + dir * step) % n) + n) % n;
    if (usable[i]) return i;
  }
  return -1;
}
