import { create } from 'zustand';

/** What the open editor publishes about its text; the editor page is the only writer. */
export interface EditorStatusState {
  dirty: boolean;
  saving: boolean;
  doSave: () => Promise<boolean>;
  syncEditorState: (dirty: boolean, saving: boolean, doSave: () => Promise<boolean>) => void;
}

export const useEditorStatusStore = create<EditorStatusState>()((set) => ({
  dirty: false,
  saving: false,
  doSave: async () => true,
  syncEditorState: (dirty, saving, doSave) => set({ dirty, saving, doSave }),
}));
