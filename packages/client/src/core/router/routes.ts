// The route table, in declaration order; the first route is the home page.
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';

export interface RouteDef {
  path: string;
  /** Applied to the document title when the page becomes current; none leaves it alone. */
  title?: string;
  component: LazyExoticComponent<ComponentType>;
  /** Fetches and evaluates the page's code; the same promise `component` waits for. */
  load: () => Promise<unknown>;
}

/** A route whose code is fetched once, whether by a preload or by the first render. */
function lazyRoute(path: string, title: string | undefined, importer: () => Promise<{ default: ComponentType }>): RouteDef {
  let loading: Promise<{ default: ComponentType }> | null = null;
  const load = () => (loading ??= importer().catch((err) => {
    // A failed fetch (the service restarting) must not stick: the next visit tries again.
    loading = null;
    throw err;
  }));
  return { path, title, component: lazy(load), load };
}

export const APP_WINDOW_TITLE = 'Quillora';
export const HOME_PATH = 'pages/index/index';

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
