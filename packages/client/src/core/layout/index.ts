export { LayoutShell, EDITOR_SPLIT_KEY } from './LayoutShell';
export { SplitPanel } from './SplitPanel';
export { useUiStore } from './uiStore';
export type { PageVariant } from './uiStore';
export { useIsMobile, isMobileNow, MOBILE_QUERY } from './useIsMobile';
export { SIDEBAR_WIDTH_KEY, SIDEBAR_MIN, SIDEBAR_MAX, SIDEBAR_DEFAULT, clampSidebarWidth, initialSidebarWidth } from './sidebarWidth';
