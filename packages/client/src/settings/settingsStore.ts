import { create } from 'zustand';
import { client, isPluginHandled } from '../core/rpc';
import type { AppSettings, ReviewStyle } from './types';

interface SettingsState {
  style: ReviewStyle;
  showThinking: boolean;
  cotSelectable: boolean;
  loaded: boolean;
  /** The service's settings; callers at the same time share one request. */
  load: () => Promise<AppSettings>;
  loadStyle: () => Promise<void>;
  setStyle: (style: ReviewStyle) => Promise<void>;
  setShowThinking: (flag: boolean) => Promise<void>;
  setCotSelectable: (flag: boolean) => void;
  applyStyle: (style: ReviewStyle) => void;
}

// Orders overlapping setStyle calls: only the latest call's reply or rollback applies.
let styleCall = 0;
// Counts the user's own style and thinking choices, so a load answered after one keeps it.
let localChoices = 0;
// The settings.get on its way, if any: the settings screen's sections all read it, so
// opening the screen costs one request.
let pending: Promise<AppSettings> | null = null;

export const useSettingsStore = create<SettingsState>((set, get) => ({
  style: 'gentle',
  showThinking: true,
  cotSelectable: true,
  loaded: false,

  load: () => {
    if (pending) return pending;
    const choicesAtStart = localChoices;
    pending = client
      .rpc<AppSettings>('settings.get')
      .then((s) => {
        if (choicesAtStart === localChoices) set({ style: s.style, showThinking: s.showThinking !== false, loaded: true });
        return s;
      })
      .finally(() => {
        pending = null;
      });
    return pending;
  },

  loadStyle: async () => {
    if (get().loaded) return;
    try {
      await get().load();
    } catch (err) {
      if (isPluginHandled(err)) return;
      console.error('[settingsStore] loadStyle failed', err);
    }
  },

  setStyle: async (style) => {
    const call = ++styleCall;
    localChoices++;
    const previous = get().style;
    set({ style, loaded: true });
    try {
      const s = await client.rpc<AppSettings>('settings.update', { style });
      if (call === styleCall) set({ style: s.style });
    } catch (err) {
      console.error('[settingsStore] setStyle failed', err);
      if (call === styleCall) set({ style: previous });
    }
  },

  setShowThinking: async (flag) => {
    localChoices++;
    const previous = get().showThinking;
    set({ showThinking: flag, loaded: true });
    try {
      const s = await client.rpc<AppSettings>('settings.update', { showThinking: flag });
      set({ showThinking: s.showThinking !== false });
    } catch (err) {
      console.error('[settingsStore] setShowThinking failed', err);
      set({ showThinking: previous });
    }
  },

  setCotSelectable: (flag) => set({ cotSelectable: flag }),
  applyStyle: (style) => set({ style }),
}));

export function loadSettings(): Promise<AppSettings> {
  return useSettingsStore.getState().load();
}
