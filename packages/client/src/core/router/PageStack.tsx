import { Suspense, useEffect, useMemo, useState, type ComponentType } from 'react';
import { usePageStackStore, type PageEntry } from './pageStack';
import { PageContext } from './PageContext';
import { findRoute, type RouteDef } from './routeTable';
import { t } from '../i18n';

// The home route's title is the brand name, which is shown in the current language.
function routeTitle(title: string): string {
  return title === '澄墨轩' ? t('brand.name') : title;
}

/**
 * The page's component once its code is in. Drawing the lazy component instead would suspend,
 * and React holds the reveal of a suspended page back by up to 300 ms even when the code
 * arrives at once. A failed fetch hands over the lazy component, whose render raises the
 * failure for the error screen.
 */
function useRouteComponent(route: RouteDef): ComponentType | undefined {
  const [Component, setComponent] = useState<ComponentType | undefined>(() => route.loaded());
  useEffect(() => {
    if (Component) return;
    let live = true;
    route.load().then(
      () => live && setComponent(() => route.loaded()),
      () => live && setComponent(() => route.component),
    );
    return () => {
      live = false;
    };
    // The route of a page never changes; the component is chosen once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return Component;
}

function PageView({ entry, active }: { entry: PageEntry; active: boolean }) {
  const route = findRoute(entry.path)!;
  const info = useMemo(() => ({ path: entry.path, query: entry.query, active }), [entry, active]);
  const Component = useRouteComponent(route);
  return (
    <PageContext.Provider value={info}>
      <div className="page" style={active ? undefined : { display: 'none' }} data-route={entry.path}>
        <Suspense fallback={null}>{Component && <Component />}</Suspense>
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
