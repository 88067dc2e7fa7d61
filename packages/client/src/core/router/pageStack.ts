// The page runtime: a stack of open pages whose top is shown, mirrored in the address
// fragment ("#/pages/edit/index?docId=…") so the service only ever serves the root document.
import { create } from 'zustand';
import { findRoute, HOME_PATH, registerRoutes, type RouteDef } from './routeTable';

export interface PageEntry {
  key: number;
  path: string;
  query: Record<string, string>;
  /** Normalised "/path?query" form, as kept in the fragment. */
  url: string;
}

interface PageStackState {
  stack: PageEntry[];
}

export const usePageStackStore = create<PageStackState>(() => ({ stack: [] }));

let nextKey = 1;

/** Unknown or empty targets open the home page. */
export function parseUrl(url: string): Omit<PageEntry, 'key'> {
  const trimmed = url.replace(/^#/, '').replace(/^\/+/, '');
  const q = trimmed.indexOf('?');
  const rawPath = q === -1 ? trimmed : trimmed.slice(0, q);
  const search = q === -1 ? '' : trimmed.slice(q + 1);
  const path = findRoute(rawPath) ? rawPath : HOME_PATH;
  const query: Record<string, string> = {};
  for (const [k, v] of new URLSearchParams(search)) query[k] = v;
  const qs = path === rawPath ? search : '';
  return { path, query: path === rawPath ? query : {}, url: '/' + path + (qs ? `?${qs}` : '') };
}

function makeEntry(url: string): PageEntry {
  return { key: nextKey++, ...parseUrl(url) };
}

function currentFragment(): string {
  return window.location.hash.replace(/^#/, '');
}

// Our own writes to location.hash raise hashchange too; remember them so they are not
// mistaken for the user moving back or forward.
let expectedFragment: string | null = null;

function writeFragment(url: string, replace: boolean): void {
  if (currentFragment() === url) return;
  expectedFragment = url;
  if (replace) window.history.replaceState(window.history.state, '', `#${url}`);
  else window.location.hash = url;
}

export interface NavigateOptions {
  url: string;
}

export function navigateTo({ url }: NavigateOptions): Promise<void> {
  const entry = makeEntry(url);
  usePageStackStore.setState((s) => ({ stack: [...s.stack, entry] }));
  writeFragment(entry.url, false);
  return Promise.resolve();
}

export function redirectTo({ url }: NavigateOptions): Promise<void> {
  const entry = makeEntry(url);
  usePageStackStore.setState((s) => ({ stack: [...s.stack.slice(0, -1), entry] }));
  writeFragment(entry.url, true);
  return Promise.resolve();
}

export function reLaunch({ url }: NavigateOptions): Promise<void> {
  const entry = makeEntry(url);
  usePageStackStore.setState({ stack: [entry] });
  writeFragment(entry.url, true);
  return Promise.resolve();
}

/** Closes the top page (the way back); the page below is shown again. */
export function navigateBack(): Promise<void> {
  const { stack } = usePageStackStore.getState();
  if (stack.length > 1) window.history.back();
  return Promise.resolve();
}

/**
 * A page that must not end unasked (the editor holding unsaved text): given a move of the
 * browser's history that would end it, it calls `leave` once the move may go ahead, at once or
 * after asking, or never.
 */
export type LeaveGuard = (leave: () => void) => void;
const leaveGuards = new Map<number, LeaveGuard>();

/** Guards the page with this key against history moves. Returns the unregistering function. */
export function setLeaveGuard(pageKey: number, guard: LeaveGuard): () => void {
  leaveGuards.set(pageKey, guard);
  return () => {
    if (leaveGuards.get(pageKey) === guard) leaveGuards.delete(pageKey);
  };
}

/** The stack after the browser's history moved to `target`. */
function stackAfterMove(stack: PageEntry[], target: Omit<PageEntry, 'key'>): PageEntry[] {
  // Back (or forward) to a page held below: the pages above it end, and it is shown again, alive.
  for (let i = stack.length - 2; i >= 0; i--) if (stack[i].url === target.url) return stack.slice(0, i + 1);
  const entry = { key: nextKey++, ...target };
  // The list is where every way through the app starts: reached by history it starts afresh,
  // as going home does, so a page that was first after a reload does not stay alive under it.
  return target.path === HOME_PATH ? [entry] : [...stack, entry];
}

function onHashChange(): void {
  const fragment = currentFragment();
  if (expectedFragment !== null && fragment === expectedFragment) {
    expectedFragment = null;
    return;
  }
  expectedFragment = null;
  const target = parseUrl(fragment);
  const { stack } = usePageStackStore.getState();
  const top = stack[stack.length - 1];
  if (top && top.url === target.url) return;
  const next = stackAfterMove(stack, target);
  const guard = stack
    .filter((entry) => !next.includes(entry))
    .map((entry) => leaveGuards.get(entry.key))
    .find((g) => g !== undefined);
  if (!guard) {
    usePageStackStore.setState({ stack: next });
    return;
  }
  let asking = false;
  let left = false;
  guard(() => {
    if (left) return;
    left = true;
    // After asking, the address was put back on the page; it goes where the writer moved.
    if (asking) writeFragment(target.url, true);
    usePageStackStore.setState({ stack: stackAfterMove(usePageStackStore.getState().stack, target) });
  });
  asking = !left;
  // The page stays while it asks, and so does the address.
  if (asking) writeFragment(top.url, false);
}

let started = false;

/** Takes the app's route table, opens the page named by the current fragment and follows later fragment changes. */
export function startRouter(routes: readonly RouteDef[]): void {
  if (started) return;
  registerRoutes(routes);
  started = true;
  const entry = makeEntry(currentFragment());
  // The first page's code is fetched now, alongside the rest of the start-up, not once the
  // page is first drawn; a failure is left to that drawing, which shows it.
  findRoute(entry.path)
    ?.load()
    .catch(() => {});
  usePageStackStore.setState({ stack: [entry] });
  window.addEventListener('hashchange', onHashChange);
}

export function currentPage(): PageEntry | undefined {
  const { stack } = usePageStackStore.getState();
  return stack[stack.length - 1];
}
