import { Suspense, useEffect, useMemo, useState } from 'react';
import { usePageStackStore, type PageEntry } from './pageStack';
import { PageContext } from './PageContext';
import { findRoute } from './routeTable';
import { t } from '../i18n';

// The home route's title is the brand name, which is shown in the current language.
function routeTitle(title: string): string {
  return title === '澄墨轩' ? t('brand.name') : title;
}

function PageView({ entry, active }: { entry: PageEntry; active: boolean }) {
  const route = findRoute(entry.path)!;
  const info = useMemo(() => ({ path: entry.path, query: entry.query, active }), [entry, active]);
  // Chosen once per page: a lazy component suspends even when its code is already in, and
  // React then holds the reveal back for a while. Switching later would remount the page.
  const [Component] = useState(() => route.loaded() ?? route.component);
  return (
    <PageContext.Provider value={info}>
      <div className="page" style={active ? undefined : { display: 'none' }} data-route={entry.path}>
        <Suspense fallback={null}>
          <Component />
        </Suspense>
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
