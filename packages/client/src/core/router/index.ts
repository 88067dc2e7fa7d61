export { navigateTo, redirectTo, reLaunch, navigateBack, startRouter, currentPage, parseUrl, usePageStackStore, setLeaveGuard } from './pageStack';
export type { PageEntry, NavigateOptions, LeaveGuard } from './pageStack';
export { HOME_PATH, preloadRoute } from './routeTable';
export { requestGoHome, setHomeHandler } from './homeRequest';
export { lazyPage } from './lazyPage';
export type { RouteDef } from './routeTable';
export { usePageQuery, usePageActive, usePageShow, usePageKey, PageContext } from './PageContext';
export type { PageInfo } from './PageContext';
export { PageStack } from './PageStack';
