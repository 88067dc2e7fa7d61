import { useEffect, useMemo, useState, type ComponentType } from 'react';
import { usePageStackStore, type PageEntry } from './pageStack';
import { PageContext } from './PageContext';
import { findRoute, type RouteDef } from './routeTable';
import { t } from '../i18n';

// The home route's title is the brand name, which is shown in the current language.
function routeTitle(title: string): string {
  return title === '澄墨轩' ? t('brand.name') : title;
}

/**
 * The page's component once its code is in. Pages are not drawn through `React.lazy`: a lazy
 * component suspends even when its code is already loaded, and React holds the reveal of a
 * suspended page back by up to 300 ms. A failed fetch is raised while drawing, so the error
 * screen shows it.
 */
function useRouteComponent(route: RouteDef): ComponentType | undefined {
  const [state, setState] = useState<{ component?: ComponentType; failure?: unknown }>(() => ({
    component: route.loaded(),
  }));
  useEffect(() => {
    if (state.component) return;
    let live = true;
    route.load().then(
      () => live && setState({ component: route.loaded() }),
      (failure: unknown) => live && setState({ failure: failure ?? new Error('page failed to load') }),
    );
    return () => {
      live = false;
    };
    // The route of a page never changes; the component is chosen once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  if (state.failure) throw state.failure;
  return state.component;
}

function PageView({ entry, active }: { entry: PageEntry; active: boolean }) {
  const route = findRoute(entry.path)!;
  const info = useMemo(() => ({ key: entry.key, path: entry.path, query: entry.query, active }), [entry, active]);
  const Component = useRouteComponent(route);
  return (
    <PageContext.Provider value={info}>
      <div className="page" style={active ? undefined : { display: 'none' }} data-route={entry.path}>
        {Component && <Component />}
      </div>
    </PageContext.Provider>
  );
}

/** Draws every open page; only the top one is visible, the others stay alive below it. */
export function PageStack() {
  const stack = usePageStackStore((s) => s.stack);
  const top = stack[stack.length - 1];

  useEffect(() => {
    const title = top && findRoute(top.path)?.title;
    if (title) document.title = routeTitle(title);
  }, [top?.key]);

  return (
    <>
      {stack.map((entry) => (
        <PageView key={entry.key} entry={entry} active={entry === top} />
      ))}
    </>
  );
}
