import { create } from 'zustand';
import { getStorage, setStorage } from '../storage';

export type Language = 'zh' | 'en';

export const LANGUAGE_KEY = 'quillora-lang';

export function detectInitialLanguage(): Language {
  const stored = getStorage(LANGUAGE_KEY);
  if (stored === 'zh' || stored === 'en') return stored;
  const browser = typeof navigator !== 'undefined' ? navigator.language : '';
  if (browser) return browser.toLowerCase().startsWith('zh') ? 'zh' : 'en';
  return 'zh';
}

interface LanguageState {
  language: Language;
  setLanguage: (language: Language) => void;
}

export const useLanguageStore = create<LanguageState>((set) => ({
  language: detectInitialLanguage(),
  setLanguage: (language) => {
    setStorage(LANGUAGE_KEY, language);
    set({ language });
  },
}));

// Screen readers pick their voice and the browser its fonts from <html lang>, so it follows
// the app's language rather than staying as the file ships it.
function applyDocumentLanguage(language: Language): void {
  if (typeof document !== 'undefined') document.documentElement.lang = language === 'en' ? 'en' : 'zh-CN';
}
applyDocumentLanguage(useLanguageStore.getState().language);
useLanguageStore.subscribe((s) => applyDocumentLanguage(s.language));
