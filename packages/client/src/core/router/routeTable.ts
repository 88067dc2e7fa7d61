// The routes the router draws. The app hands its table in at start, so the engine never
// imports a page; until then every address leads home.
import type { LazyPage } from './lazyPage';

export interface RouteDef extends LazyPage {
  path: string;
  /** Applied to the document title when the page becomes current; none leaves it alone. */
  title?: string;
}

/** Where empty and unknown addresses lead; the app's table must hold it. */
export const HOME_PATH = 'pages/index/index';

let routes: readonly RouteDef[] = [];

export function registerRoutes(table: readonly RouteDef[]): void {
  if (!table.some((r) => r.path === HOME_PATH)) throw new Error(`route table has no home page (${HOME_PATH})`);
  routes = table;
}

export function findRoute(path: string): RouteDef | undefined {
  return routes.find((r) => r.path === path);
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
