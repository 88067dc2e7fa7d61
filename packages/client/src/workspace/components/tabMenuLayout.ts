/** How many tabs each entry of the tab menu would close. */
export function tabMenuCounts(total: number, index: number) {
  return { right: total - index - 1, others: total - 1 };
}

const EDGE_GAP = 8;

/** Keeps a menu opened at (x, y) at least 8 px inside the window. */
export function placeInsideWindow(
  x: number,
  y: number,
  panel: { width: number; height: number },
  win: { width: number; height: number },
) {
  return {
    left: Math.min(x, Math.max(0, win.width - panel.width - EDGE_GAP)),
    top: Math.min(y, Math.max(0, win.height - panel.height - EDGE_GAP)),
  };
}
