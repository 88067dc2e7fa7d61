// The route table, in declaration order; the first route is the home page.
import { lazyPage, type LazyPage } from './lazyPage';

export interface RouteDef extends LazyPage {
  path: string;
  /** Applied to the document title when the page becomes current; none leaves it alone. */
  title?: string;
}

export const APP_WINDOW_TITLE = 'Quillora';
export const HOME_PATH = 'pages/index/index';

function lazyRoute(path: string, title: string | undefined, importer: Parameters<typeof lazyPage>[0]): RouteDef {
  return { path, title, ...lazyPage(importer) };
}

function customRoute(n: number): RouteDef {
  return lazyRoute(`pages/custom/${n}`, undefined, () =>
    import('../../pages/custom/index').then((m) => ({ default: m.customPages[n - 1] })),
  );
}

export const ROUTES: readonly RouteDef[] = [
  lazyRoute(HOME_PATH, '澄墨轩', () => import('../../pages/index/index')),
  lazyRoute('pages/edit/index', '编辑', () => import('../../pages/edit/index')),
  lazyRoute('pages/settings/index', undefined, () => import('../../pages/settings/index')),
  ...Array.from({ length: 10 }, (_, i) => customRoute(i + 1)),
];

export function findRoute(path: string): RouteDef | undefined {
  return ROUTES.find((r) => r.path === path);
}

/**
 * Fetches a page's code ahead of its first visit, while the browser is idle, so opening it
 * costs only its own work. A failure is left to the visit itself, which shows it.
 */
export function preloadRoute(path: string): void {
  const route = findRoute(path);
  if (!route) return;
  const idle = window.requestIdleCallback ?? ((fn: () => void) => window.setTimeout(fn, 200));
  idle(() => {
    route.load().catch(() => {});
  });
}
