// The route table, in declaration order; the first route is the home page.
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';

export interface RouteDef {
  path: string;
  /** Applied to the document title when the page becomes current; none leaves it alone. */
  title?: string;
  component: LazyExoticComponent<ComponentType>;
}

export const APP_WINDOW_TITLE = 'Quillora';
export const HOME_PATH = 'pages/index/index';

function customRoute(n: number): RouteDef {
  return {
    path: `pages/custom/${n}`,
    component: lazy(() => import('../../pages/custom/index').then((m) => ({ default: m.customPages[n - 1] }))),
  };
}

export const ROUTES: readonly RouteDef[] = [
  { path: HOME_PATH, title: '澄墨轩', component: lazy(() => import('../../pages/index/index')) },
  { path: 'pages/edit/index', title: '编辑', component: lazy(() => import('../../pages/edit/index')) },
  { path: 'pages/settings/index', component: lazy(() => import('../../pages/settings/index')) },
  ...Array.from({ length: 10 }, (_, i) => customRoute(i + 1)),
];

export function findRoute(path: string): RouteDef | undefined {
  return ROUTES.find((r) => r.path === path);
}
