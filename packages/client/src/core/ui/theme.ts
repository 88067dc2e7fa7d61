import { create } from 'zustand';
import { getStorage, setStorage } from '../storage';

export type Theme = 'light' | 'dark';
export const THEME_KEY = 'theme';

const DARK_QUERY = '(prefers-color-scheme: dark)';

function manualTheme(): Theme | null {
  const stored = getStorage(THEME_KEY);
  return stored === 'dark' || stored === 'light' ? stored : null;
}

function systemQuery(): MediaQueryList | null {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return null;
  try {
    return window.matchMedia(DARK_QUERY);
  } catch {
    return null;
  }
}

export function initialTheme(): Theme {
  return manualTheme() ?? (systemQuery()?.matches ? 'dark' : 'light');
}

interface ThemeState {
  theme: Theme;
  setTheme: (theme: Theme) => void;
}

export const useThemeStore = create<ThemeState>((set) => ({
  theme: initialTheme(),
  setTheme: (theme) => {
    setStorage(THEME_KEY, theme);
    set({ theme });
  },
}));

/** Follows the system preference until the user picks a theme by hand. */
export function subscribeSystemTheme(): () => void {
  const query = systemQuery();
  if (!query || typeof query.addEventListener !== 'function') return () => {};
  const onChange = (event: MediaQueryListEvent) => {
    if (manualTheme()) return;
    useThemeStore.setState({ theme: event.matches ? 'dark' : 'light' });
  };
  query.addEventListener('change', onChange);
  return () => query.removeEventListener('change', onChange);
}
