// The app's route table, in declaration order; every page is its own lazily loaded chunk.
import { HOME_PATH, lazyPage, type RouteDef } from '../core/router';

type PageImport = Parameters<typeof lazyPage>[0];

function route(path: string, title: string | undefined, importer: PageImport): RouteDef {
  return { path, title, ...lazyPage(importer) };
}

function customRoute(n: number): RouteDef {
  return route(`pages/custom/${n}`, undefined, () =>
    import('../pages/custom/index').then((m) => ({ default: m.customPages[n - 1] })),
  );
}

export const ROUTES: readonly RouteDef[] = [
  route(HOME_PATH, '澄墨轩', () => import('../pages/index/index')),
  route('pages/edit/index', '编辑', () => import('../pages/edit/index')),
  route('pages/settings/index', undefined, () => import('../pages/settings/index')),
  ...Array.from({ length: 10 }, (_, i) => customRoute(i + 1)),
];
