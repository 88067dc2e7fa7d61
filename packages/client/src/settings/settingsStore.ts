import { create } from 'zustand';
import { client, isPluginHandled } from '../core/rpc';
import type { AppSettings, ReviewStyle } from './types';

interface SettingsState {
  style: ReviewStyle;
  showThinking: boolean;
  cotSelectable: boolean;
  loaded: boolean;
  loadStyle: () => Promise<void>;
  setStyle: (style: ReviewStyle) => Promise<void>;
  setShowThinking: (flag: boolean) => Promise<void>;
  setCotSelectable: (flag: boolean) => void;
  applyStyle: (style: ReviewStyle) => void;
}

// Orders overlapping setStyle calls: only the latest call's reply or rollback applies.
let styleCall = 0;

export const useSettingsStore = create<SettingsState>((set, get) => ({
  style: 'gentle',
  showThinking: true,
  cotSelectable: true,
  loaded: false,

  loadStyle: async () => {
    if (get().loaded) return;
    try {
      const s = await client.rpc<AppSettings>('settings.get');
      set({ style: s.style, showThinking: s.showThinking !== false, loaded: true });
    } catch (err) {
      if (isPluginHandled(err)) return;
      console.error('[settingsStore] loadStyle failed', err);
    }
  },

  setStyle: async (style) => {
    const call = ++styleCall;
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
