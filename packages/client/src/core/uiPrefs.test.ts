import { act } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useLanguageStore } from './i18n/languageStore';
import { client } from './rpc';
import { getStorage, setStorage } from './storage';
import { useThemeStore } from './ui/theme';
import { followUiPrefs, loadUiPrefs, storePreference } from './uiPrefs';

let service: { ui: Record<string, unknown> };
let updates: Record<string, unknown>[];
let stopFollowing: () => void = () => {};

beforeEach(() => {
  service = { ui: { language: null, theme: null, sidebarWidth: null, editorSplit: null } };
  updates = [];
  useLanguageStore.setState({ language: 'zh' });
  useThemeStore.setState({ theme: 'light' });
  vi.spyOn(client, 'rpc');
  // rpc is called inside the module, so the fake goes on fetch: the service's reply envelope.
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (url, init) => {
    const body = JSON.parse(String(init?.body ?? '{}'));
    if (String(url).endsWith('settings.update')) {
      updates.push(body.ui);
      service.ui = { ...service.ui, ...body.ui };
    }
    return new Response(JSON.stringify({ success: true, data: { ui: service.ui } }), { headers: { 'Content-Type': 'application/json' } });
  });
});
afterEach(() => {
  stopFollowing();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** Lets the waiting choices go to the service. */
async function sendWaiting() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(400);
  });
}

describe('display choices kept by the service', () => {
  it('a new port (empty page storage) shows the service\'s choices from the first paint', async () => {
    service.ui = { language: 'en', theme: 'dark', sidebarWidth: 300, editorSplit: 0.6 };
    await loadUiPrefs();
    expect(useLanguageStore.getState().language).toBe('en');
    expect(useThemeStore.getState().theme).toBe('dark');
    expect(getStorage('quillora-lang')).toBe('en');
    expect(getStorage('theme')).toBe('dark');
    expect(getStorage('quillora-sidebar-width')).toBe(300);
    expect(getStorage('quillora-editor-split')).toBe('0.6');
    expect(updates).toEqual([]);
  });

  it('choices only this page held are handed to the service', async () => {
    vi.useFakeTimers();
    setStorage('quillora-lang', 'en');
    setStorage('quillora-editor-split', '0.7');
    setStorage('quillora-sidebar-width', 5000); // out of range: not a choice to keep
    await loadUiPrefs();
    await sendWaiting();
    expect(updates).toEqual([{ language: 'en', editorSplit: 0.7 }]);
  });

  it('later choices go to the service together, a system theme change does not', async () => {
    vi.useFakeTimers();
    await loadUiPrefs();
    stopFollowing = followUiPrefs();
    useLanguageStore.getState().setLanguage('en');
    useThemeStore.getState().setTheme('dark');
    storePreference('quillora-sidebar-width', 320);
    storePreference('quillora-sidebar-width', 330);
    await sendWaiting();
    expect(updates).toEqual([{ language: 'en', theme: 'dark', sidebarWidth: 330 }]);

    localStorage.removeItem('theme');
    useThemeStore.setState({ theme: 'light' }); // following the system
    storePreference('quillora-sidebar-width', 330); // unchanged
    await sendWaiting();
    expect(updates).toHaveLength(1);
  });

  it('a service that does not answer leaves the page\'s own choices', async () => {
    vi.mocked(globalThis.fetch).mockImplementation(() => new Promise(() => {}));
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    setStorage('quillora-lang', 'en');
    useLanguageStore.setState({ language: 'en' });
    await loadUiPrefs(50);
    expect(useLanguageStore.getState().language).toBe('en');
  });
});
