import { getStorage } from '../storage';

export const SIDEBAR_WIDTH_KEY = 'quillora-sidebar-width';
export const SIDEBAR_MIN = 160;
export const SIDEBAR_MAX = 480;
export const SIDEBAR_DEFAULT = 260;

export function clampSidebarWidth(width: number): number {
  return Math.min(SIDEBAR_MAX, Math.max(SIDEBAR_MIN, width));
}

export function initialSidebarWidth(): number {
  const stored = Number.parseFloat(String(getStorage(SIDEBAR_WIDTH_KEY)));
  return Number.isFinite(stored) ? clampSidebarWidth(stored) : SIDEBAR_DEFAULT;
}
