import { mediaQueryStub } from '../test/mediaQuery';
import { initialTheme, subscribeSystemTheme, useThemeStore } from './theme';

const DARK = '(prefers-color-scheme: dark)';

describe('theme', () => {
  it.each([
    ['stored dark wins over a light system', 'dark', false, 'dark'],
    ['stored light wins over a dark system', 'light', true, 'light'],
    ['nothing stored follows a dark system', null, true, 'dark'],
    ['an unknown stored value is ignored', 'blue', false, 'light'],
  ])('%s', (_name, stored, systemDark, expected) => {
    if (stored) localStorage.setItem('theme', JSON.stringify({ data: stored }));
    mediaQueryStub.set(DARK, systemDark as boolean);
    expect(initialTheme()).toBe(expected);
  });

  it('follows system changes only until a manual choice is stored', () => {
    useThemeStore.setState({ theme: 'light' });
    const stop = subscribeSystemTheme();
    mediaQueryStub.set(DARK, true);
    expect(useThemeStore.getState().theme).toBe('dark');

    useThemeStore.getState().setTheme('dark');
    mediaQueryStub.set(DARK, false);
    expect(useThemeStore.getState().theme).toBe('dark');
    stop();
  });
});
