import type { ComponentType } from 'react';

export interface LazyPage {
  /** Fetches and evaluates the page's code, once; a preload and the first visit share it. */
  load: () => Promise<unknown>;
  /** The page's component once its code is in. */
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
  return { load, loaded: () => resolved };
}
