// jsdom has no matchMedia; tests drive media queries through `setMediaMatches`.
import { mediaQueryStub } from './mediaQuery';

// The product's first language; individual tests switch to English where they need it.
Object.defineProperty(navigator, 'language', { value: 'zh-CN', configurable: true });

if (typeof window !== 'undefined' && typeof window.matchMedia !== 'function') {
  window.matchMedia = mediaQueryStub.matchMedia;
}

afterEach(async () => {
  // Display choices waiting to go to the service belong to the test that made them. Loaded
  // here, not at the top: the language store must see the language set above.
  (await import('../uiPrefs')).resetUiPrefs();
  localStorage.clear();
  mediaQueryStub.reset();
});
