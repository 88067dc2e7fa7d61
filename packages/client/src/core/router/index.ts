export { navigateTo, redirectTo, reLaunch, navigateBack, startRouter, currentPage, parseUrl, usePageStackStore } from './pageStack';
export type { PageEntry, NavigateOptions } from './pageStack';
export { ROUTES, findRoute, preloadRoute, HOME_PATH, APP_WINDOW_TITLE } from './routes';
export type { RouteDef } from './routes';
export { usePageQuery, usePageActive, usePageShow, PageContext } from './PageContext';
export type { PageInfo } from './PageContext';
export { PageStack } from './PageStack';
