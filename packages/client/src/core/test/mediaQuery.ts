// A controllable stand-in for window.matchMedia: `set(query, matches)` flips a query and
// tells its listeners, the way a system theme switch or a window resize would.
type Listener = (event: MediaQueryListEvent) => void;

const state = new Map<string, boolean>();
const listeners = new Map<string, Set<Listener>>();

function matchMedia(query: string): MediaQueryList {
  const set = listeners.get(query) ?? new Set<Listener>();
  listeners.set(query, set);
  return {
    media: query,
    get matches() {
      return state.get(query) ?? false;
    },
    onchange: null,
    addEventListener: (_type: string, l: Listener) => set.add(l),
    removeEventListener: (_type: string, l: Listener) => set.delete(l),
    addListener: (l: Listener) => set.add(l),
    removeListener: (l: Listener) => set.delete(l),
    dispatchEvent: () => true,
  } as unknown as MediaQueryList;
}

export const mediaQueryStub = {
  matchMedia,
  set(query: string, matches: boolean) {
    state.set(query, matches);
    for (const l of [...(listeners.get(query) ?? [])]) l({ matches, media: query } as MediaQueryListEvent);
  },
  reset() {
    state.clear();
  },
};
