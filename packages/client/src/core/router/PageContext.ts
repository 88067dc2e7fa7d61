import { createContext, useContext, useEffect, useRef } from 'react';

export interface PageInfo {
  /** The page's entry in the stack, unique for its life. */
  key: number;
  path: string;
  query: Record<string, string>;
  /** True while this page is the top of the stack. */
  active: boolean;
}

export const PageContext = createContext<PageInfo>({ key: 0, path: '', query: {}, active: true });

/** Query parameters of the route this page was opened with. */
export function usePageQuery(): Record<string, string> {
  return useContext(PageContext).query;
}

export function usePageKey(): number {
  return useContext(PageContext).key;
}

export function usePageActive(): boolean {
  return useContext(PageContext).active;
}

/** Calls `onShow` each time the page becomes current again after another page covered it. */
export function usePageShow(onShow: () => void): void {
  const active = usePageActive();
  const wasActive = useRef(active);
  const latest = useRef(onShow);
  latest.current = onShow;
  useEffect(() => {
    if (active && !wasActive.current) latest.current();
    wasActive.current = active;
  }, [active]);
}
