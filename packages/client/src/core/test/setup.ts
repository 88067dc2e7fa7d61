// jsdom has no matchMedia; tests drive media queries through `setMediaMatches`.
import { configure } from '@testing-library/react';
import { mediaQueryStub } from './mediaQuery';

// findBy…/waitFor give up after one second by default: on a busy machine a page's first
// render alone can take that long. The wait is a safety net, never what a test measures.
configure({ asyncUtilTimeout: 15_000 });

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
