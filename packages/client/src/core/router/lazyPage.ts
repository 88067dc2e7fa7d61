import { lazy, type ComponentType, type LazyExoticComponent } from 'react';

export interface LazyPage {
  component: LazyExoticComponent<ComponentType>;
  /** Fetches and evaluates the page's code; the same promise `component` waits for. */
  load: () => Promise<unknown>;
  /** The page's component once its code is in, so a visit after a preload need not suspend. */
  loaded: () => ComponentType | undefined;
}

/** A page whose code is fetched once, whether by a preload or by its first visit. */
export function lazyPage(importer: () => Promise<{ default: ComponentType }>): LazyPage {
  let loading: Promise<{ default: ComponentType }> | null = null;
  let resolved: ComponentType | undefined;
  const load = () =>
    (loading ??= importer().then(
      (m) => {
        resolved = m.default;
        return m;
      },
      (err) => {
        // A failed fetch (the service restarting) must not stick: the next visit tries again.
        loading = null;
        throw err;
      },
    ));
  return { component: lazy(load), load, loaded: () => resolved };
}
