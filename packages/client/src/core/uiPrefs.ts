import { t } from './i18n';
import { LANGUAGE_KEY, useLanguageStore } from './i18n/languageStore';
import { EDITOR_SPLIT_KEY } from './layout/layoutKeys';
import { SIDEBAR_MAX, SIDEBAR_MIN, SIDEBAR_WIDTH_KEY } from './layout/sidebarWidth';
import { rpc } from './rpc';
import { getStorage, setStorage } from './storage';
import { showErrorToast } from './ui/toast';
import { THEME_KEY, useThemeStore } from './ui/theme';

// Language, theme and layout are kept by the service. The page's local storage belongs to the
// service's port, which changes between starts, so it is only a cache for the first paint; at
// start the service's choices are written into it before anything is drawn.

type Field = 'language' | 'theme' | 'sidebarWidth' | 'editorSplit';
type Value = string | number;

interface Pref {
  field: Field;
  key: string;
  /** The value as the service holds it, from what local storage holds; null when unusable. */
  fromCache: (stored: unknown) => Value | null;
  /** The value as local storage holds it. */
  toCache: (value: Value) => unknown;
}

const oneOf =
  (...allowed: string[]) =>
  (v: unknown): Value | null =>
    typeof v === 'string' && allowed.includes(v) ? v : null;
const within = (min: number, max: number) => (v: unknown) => {
  const n = typeof v === 'number' ? v : Number.parseFloat(String(v));
  return Number.isFinite(n) && n >= min && n <= max ? n : null;
};

const PREFS: Pref[] = [
  { field: 'language', key: LANGUAGE_KEY, fromCache: oneOf('zh', 'en'), toCache: (v) => v },
  { field: 'theme', key: THEME_KEY, fromCache: oneOf('light', 'dark'), toCache: (v) => v },
  { field: 'sidebarWidth', key: SIDEBAR_WIDTH_KEY, fromCache: within(SIDEBAR_MIN, SIDEBAR_MAX), toCache: (v) => Math.round(Number(v)) },
  { field: 'editorSplit', key: EDITOR_SPLIT_KEY, fromCache: within(0.05, 0.95), toCache: (v) => String(v) },
];

/** How long the first paint waits for the service's choices before it uses the cache. */
export const LOAD_WAIT_MS = 1500;
const PUSH_DELAY_MS = 300;

let known: Partial<Record<Field, Value>> = {};
let waiting: Partial<Record<Field, Value>> = {};
let timer: ReturnType<typeof setTimeout> | null = null;
let sending = false;
let reported = false;

async function push(): Promise<void> {
  timer = null;
  if (sending || Object.keys(waiting).length === 0) return;
  const ui = waiting;
  waiting = {};
  sending = true;
  try {
    await rpc('settings.update', { ui });
    known = { ...known, ...ui };
    reported = false;
  } catch (err) {
    console.error('[uiPrefs] storing the display choices failed', err);
    // Tried again with the next change; said once until a store succeeds.
    waiting = { ...ui, ...waiting };
    if (!reported) showErrorToast(t('settings.prefsSaveFailed'));
    reported = true;
  } finally {
    sending = false;
    if (Object.keys(waiting).length > 0 && !timer) timer = setTimeout(() => void push(), PUSH_DELAY_MS);
  }
}

function remember(field: Field, value: Value): void {
  if (known[field] === value && !(field in waiting)) return;
  waiting[field] = value;
  if (timer) clearTimeout(timer);
  timer = setTimeout(() => void push(), PUSH_DELAY_MS);
}

/** Writes a display choice to the cache and, when the service keeps it, to the service. */
export function storePreference(key: string, value: unknown): void {
  setStorage(key, value);
  const pref = PREFS.find((p) => p.key === key);
  const usable = pref?.fromCache(value);
  if (pref && usable != null) remember(pref.field, usable);
}

function withTimeout<T>(promise: Promise<T>, ms: number): Promise<T> {
  return new Promise((resolve, reject) => {
    const timeout = setTimeout(() => reject(new Error(`no answer within ${ms} ms`)), ms);
    promise.then(
      (v) => {
        clearTimeout(timeout);
        resolve(v);
      },
      (e) => {
        clearTimeout(timeout);
        reject(e);
      },
    );
  });
}

/**
 * Puts the service's choices into the cache and the stores. Choices only this page's cache
 * holds (kept before the service kept them) are handed to the service. When the service does
 * not answer in time the cache stands.
 */
export async function loadUiPrefs(waitMs = LOAD_WAIT_MS): Promise<void> {
  let ui: Record<string, unknown>;
  try {
    const settings = await withTimeout(rpc<{ ui?: Record<string, unknown> }>('settings.get'), waitMs);
    ui = settings?.ui ?? {};
  } catch (err) {
    console.warn('[uiPrefs] the display choices could not be read; using those of this page', err);
    return;
  }
  for (const pref of PREFS) {
    const fromService = pref.fromCache(ui[pref.field]);
    if (fromService != null) {
      known[pref.field] = fromService;
      setStorage(pref.key, pref.toCache(fromService));
      continue;
    }
    const cached = pref.fromCache(getStorage(pref.key));
    if (cached != null) remember(pref.field, cached);
  }
  const language = known.language;
  if (language === 'zh' || language === 'en') useLanguageStore.setState({ language });
  const theme = known.theme;
  if (theme === 'light' || theme === 'dark') useThemeStore.setState({ theme });
}

/**
 * Hands the writer's later choices of language and theme to the service. A theme that only
 * follows the system is not a choice: it leaves no value in the cache.
 */
export function followUiPrefs(): () => void {
  const offLanguage = useLanguageStore.subscribe((s, prev) => {
    if (s.language !== prev.language) remember('language', s.language);
  });
  const offTheme = useThemeStore.subscribe((s, prev) => {
    if (s.theme !== prev.theme && getStorage(THEME_KEY) === s.theme) remember('theme', s.theme);
  });
  return () => {
    offLanguage();
    offTheme();
  };
}

/** For tests: forgets what the service was told. */
export function resetUiPrefs(): void {
  known = {};
  waiting = {};
  if (timer) clearTimeout(timer);
  timer = null;
  sending = false;
  reported = false;
}
