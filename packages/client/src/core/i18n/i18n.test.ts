import { catalogueKeys, detectInitialLanguage, localize, mergePluginI18n, t, useLanguageStore } from './index';

const setLang = (language: 'zh' | 'en') => useLanguageStore.setState({ language });

describe('t', () => {
  afterEach(() => setLang('zh'));

  it.each([
    ['zh', 'sidebar.paragraphN', { n: 3 }, '段落 3'],
    ['en', 'sidebar.paragraphN', { n: 3 }, 'Paragraph 3'],
    ['zh', 'home.timeUpdated', { date: '2025-03-05 09:07' }, '更新于 2025-03-05 09:07'],
    ['en', 'doc.deleteConfirm', { title: 'A' }, 'Delete "A"? This cannot be undone. All chapters and paragraphs will be removed.'],
    ['zh', 'sidebar.paragraphN', { other: 1 }, '段落 {n}'],
    ['zh', 'no.suchKey', undefined, 'no.suchKey'],
    ['en', 'no.suchKey', undefined, 'no.suchKey'],
  ] as const)('%s %s %o → %s', (lang, key, params, expected) => {
    setLang(lang);
    expect(t(key, params as any)).toBe(expected);
  });

  it('fills placeholders in order, so a value holding a later placeholder is filled too', () => {
    expect(t('tabMenu.closeRightConfirm', { count: 2, noun: t('tabMenu.nounDraft') })).toBe('确定关闭右侧的 2 个版本？此操作不可恢复。');
    expect(t('sidebar.paragraphN', { n: '{m}', m: 7 })).toBe('段落 7');
  });

  it('falls back to the Chinese text for a key only the Chinese catalogue has', () => {
    mergePluginI18n([{ id: 'zhonly', i18n: { zh: { hi: '你好' }, en: {} } }]);
    setLang('en');
    expect(t('plugin.zhonly.hi')).toBe('你好');
  });

  it('holds the same keys in both languages', () => {
    const zh = catalogueKeys('zh').filter((k) => !k.startsWith('plugin.'));
    const en = catalogueKeys('en').filter((k) => !k.startsWith('plugin.'));
    // Helpers add keys in parallel; a fixed total would only make their merges collide.
    expect(zh.length).toBeGreaterThan(100);
    expect(new Set(en)).toEqual(new Set(zh));
    expect(t('common.close')).toBe(t('common.disable'));
    setLang('en');
    expect(t('common.close')).not.toBe(t('common.disable'));
  });

  it('reaches plugin texts under plugin.<id>.<key> in each language; a later plugin wins', () => {
    mergePluginI18n([
      { id: 'demo', i18n: { zh: { hello: '你好' }, en: { hello: 'Hello' } } },
      { id: 'demo', i18n: { zh: { hello: '您好' }, en: { hello: 'Hi' } } },
    ]);
    expect(t('plugin.demo.hello')).toBe('您好');
    setLang('en');
    expect(t('plugin.demo.hello')).toBe('Hi');
  });
});

describe('localize', () => {
  it.each([
    [undefined, 'en', ''],
    ['', 'en', ''],
    ['plain', 'en', 'plain'],
    [{ zh: '小说', en: '' }, 'en', ''],
    [{ zh: '小说' }, 'en', '小说'],
    [{ en: 'Novel' }, 'zh', 'Novel'],
    [{ zh: '小说', en: 'Novel' }, 'zh', '小说'],
    [{}, 'zh', ''],
  ] as const)('%o in %s → %o', (value, lang, expected) => {
    expect(localize(value as any, lang)).toBe(expected);
  });

  it('uses the current language when none is given', () => {
    setLang('en');
    expect(localize({ zh: '小说', en: 'Novel' })).toBe('Novel');
    setLang('zh');
  });
});

describe('initial language', () => {
  const original = navigator.language;
  const setBrowser = (value: string) => Object.defineProperty(navigator, 'language', { value, configurable: true });
  afterEach(() => setBrowser(original));

  it.each([
    [null, 'zh-TW', 'zh'],
    [null, 'zh-Hant', 'zh'],
    [null, 'en-US', 'en'],
    [null, 'fr', 'en'],
    [null, '', 'zh'],
    ['en', 'zh-CN', 'en'],
    ['de', 'zh-CN', 'zh'],
  ])('stored %o, browser %o → %s', (stored, browser, expected) => {
    if (stored) localStorage.setItem('quillora-lang', JSON.stringify({ data: stored }));
    setBrowser(browser);
    expect(detectInitialLanguage()).toBe(expected);
  });

  it('setLanguage stores the choice wrapped', () => {
    useLanguageStore.getState().setLanguage('en');
    expect(JSON.parse(localStorage.getItem('quillora-lang')!)).toEqual({ data: 'en' });
    setLang('zh');
  });
});

test('<html lang> follows the app language', async () => {
  const { useLanguageStore } = await import('./index');
  useLanguageStore.getState().setLanguage('en');
  expect(document.documentElement.lang).toBe('en');
  useLanguageStore.getState().setLanguage('zh');
  expect(document.documentElement.lang).toBe('zh-CN');
});
