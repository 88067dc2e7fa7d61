// The app's route table, in declaration order; every page is its own lazily loaded chunk.
import { lazy } from 'react';
import { HOME_PATH, type RouteDef } from '../core/router';

function customRoute(n: number): RouteDef {
  return {
    path: `pages/custom/${n}`,
    component: lazy(() => import('../pages/custom/index').then((m) => ({ default: m.customPages[n - 1] }))),
  };
}

export const ROUTES: readonly RouteDef[] = [
  { path: HOME_PATH, title: '澄墨轩', component: lazy(() => import('../pages/index/index')) },
  { path: 'pages/edit/index', title: '编辑', component: lazy(() => import('../pages/edit/index')) },
  { path: 'pages/settings/index', component: lazy(() => import('../pages/settings/index')) },
  ...Array.from({ length: 10 }, (_, i) => customRoute(i + 1)),
];
