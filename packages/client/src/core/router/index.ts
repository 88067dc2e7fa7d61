export { navigateTo, redirectTo, reLaunch, navigateBack, startRouter, currentPage, parseUrl, usePageStackStore } from './pageStack';
export type { PageEntry, NavigateOptions } from './pageStack';
export { HOME_PATH, preloadRoute } from './routeTable';
export { requestGoHome, setHomeHandler } from './homeRequest';
export { lazyPage } from './lazyPage';
export type { RouteDef } from './routeTable';
export { usePageQuery, usePageActive, usePageShow, PageContext } from './PageContext';
export type { PageInfo } from './PageContext';
export { PageStack } from './PageStack';
