// Text catalogue lookup. Every text shown to the user goes through `t` by key.
import { zh } from './zh';
import { en } from './en';
import { useLanguageStore, type Language } from './languageStore';

export { useLanguageStore, detectInitialLanguage, LANGUAGE_KEY } from './languageStore';
export type { Language } from './languageStore';

const dictionaries: Record<Language, Record<string, string>> = {
  zh: { ...zh },
  en: { ...en },
};

export type TParams = Record<string, string | number | boolean | null | undefined>;

export function t(key: string, params?: TParams): string {
  const language = useLanguageStore.getState().language;
  let text = dictionaries[language][key] ?? dictionaries.zh[key] ?? key;
  if (params) {
    for (const [name, value] of Object.entries(params)) {
      text = text.split(`{${name}}`).join(String(value));
    }
  }
  return text;
}

/** `t` for components: subscribing to the language makes the caller re-render on a switch. */
export function useT(): typeof t {
  useLanguageStore((s) => s.language);
  return t;
}

export type LocalizedText = string | { zh?: string; en?: string } | null | undefined;

export function localize(value: LocalizedText, language?: Language): string {
  if (!value) return '';
  if (typeof value === 'string') return value;
  const lang = language ?? useLanguageStore.getState().language;
  const chosen = value[lang] ?? value.zh ?? value.en;
  return chosen ?? '';
}

export interface PluginDictionaries {
  id: string;
  i18n?: { zh: Record<string, string>; en: Record<string, string> };
}

export function mergePluginI18n(plugins: readonly PluginDictionaries[]): void {
  for (const plugin of plugins) {
    if (!plugin.i18n) continue;
    const prefix = `plugin.${plugin.id}.`;
    for (const [key, text] of Object.entries(plugin.i18n.zh ?? {})) dictionaries.zh[prefix + key] = text;
    for (const [key, text] of Object.entries(plugin.i18n.en ?? {})) dictionaries.en[prefix + key] = text;
  }
}

/** Read-only view for tests that compare the two catalogues. */
export function catalogueKeys(language: Language): string[] {
  return Object.keys(dictionaries[language]);
}

/** The text of `key` in every language, to recognise a stored text whatever language it was written in. */
export function textsOf(key: string): string[] {
  return Object.values(dictionaries)
    .map((d) => d[key])
    .filter((text): text is string => typeof text === 'string');
}
