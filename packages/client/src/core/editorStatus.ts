import { create } from 'zustand';

/**
 * What the open editor publishes about its text; the editor page is the only writer. Others
 * (a backup restore in the settings) use it to ask about unsaved text before they replace it.
 */
export interface EditorStatusState {
  dirty: boolean;
  saving: boolean;
  /** Stores the newest text (waiting for a save already running); false when it failed. */
  doSave: () => Promise<boolean>;
  /** Drops the unsaved text. */
  discard: () => void;
  syncEditorState: (dirty: boolean, saving: boolean, doSave: () => Promise<boolean>, discard: () => void) => void;
  /** The editor is gone: nothing is unsaved. */
  reset: () => void;
}

const idle = { dirty: false, saving: false, doSave: async () => true, discard: () => {} };

export const useEditorStatusStore = create<EditorStatusState>()((set) => ({
  ...idle,
  syncEditorState: (dirty, saving, doSave, discard) => set({ dirty, saving, doSave, discard }),
  reset: () => set(idle),
}));
