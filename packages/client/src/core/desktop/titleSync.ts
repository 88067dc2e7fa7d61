import { setTitle } from './bridge';
import { useLanguageStore } from '../i18n';

const BRAND_TITLES = ['澄墨轩', 'Quillora'];
export const TITLE_SYNC_MS = 400;

let lastSent = '';

/** Mirrors the document title into the native window when it changed. */
export function syncTitle(): void {
  const title = document.title;
  if (!title || title === lastSent) return;
  lastSent = title;
  setTitle(title).catch((err) => console.warn('[desktop] setTitle failed', err));
}

export function brandTitle(language: string): string {
  return language.startsWith('en') ? 'Quillora' : '澄墨轩';
}

/** A brand title (or none) follows the language; any page's own title is left alone. */
export function applyBrandTitle(language: string): void {
  if (document.title === '' || BRAND_TITLES.includes(document.title)) document.title = brandTitle(language);
}

export function startTitleSync(): () => void {
  syncTitle();
  const timer = setInterval(syncTitle, TITLE_SYNC_MS);
  applyBrandTitle(useLanguageStore.getState().language);
  const unsubscribe = useLanguageStore.subscribe((state, prev) => {
    if (state.language !== prev.language) applyBrandTitle(state.language);
  });
  return () => {
    clearInterval(timer);
    unsubscribe();
  };
}

export function resetTitleSyncForTest(): void {
  lastSent = '';
}
