// The routes the router draws. The app hands its table in at start, so the engine never
// imports a page; until then every address leads home.
import type { ComponentType, LazyExoticComponent } from 'react';

export interface RouteDef {
  path: string;
  /** Applied to the document title when the page becomes current; none leaves it alone. */
  title?: string;
  component: LazyExoticComponent<ComponentType>;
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
