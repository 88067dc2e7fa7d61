// jsdom has no matchMedia; tests drive media queries through `setMediaMatches`.
import { mediaQueryStub } from './mediaQuery';

if (typeof window !== 'undefined' && typeof window.matchMedia !== 'function') {
  window.matchMedia = mediaQueryStub.matchMedia;
}

afterEach(() => {
  localStorage.clear();
  mediaQueryStub.reset();
});
