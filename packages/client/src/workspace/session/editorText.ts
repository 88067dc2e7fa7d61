/**
 * The text in the editor's text box as one state machine. `dirty` is the only "unsaved" flag:
 * while it is set, store changes never replace what the user typed or what a snapshot restored.
 * `base` is always the stored text of the shown target's current version, so discarding can go
 * back to it whatever the dialog's pending action is.
 */
export interface EditorTextState {
  /** "<docId>\n<targetKey>" of the shown target; events for another target are ignored. */
  target: string;
  content: string;
  base: string;
  dirty: boolean;
  /** The target's versions are not held yet, so its text cannot be shown. */
  loading: boolean;
  saving: boolean;
}

export type EditorTextEvent =
  | { type: 'targetChanged'; target: string; loading: boolean }
  /** The stored text of the target's current version; `restored` is a snapshot shown instead. */
  | { type: 'loaded'; target: string; base: string; restored?: string }
  | { type: 'loadFailed'; target: string }
  | { type: 'typed'; text: string }
  | { type: 'saveStarted' }
  | { type: 'saved'; target: string; text: string }
  | { type: 'saveFailed' }
  | { type: 'discarded' }
  | { type: 'versionChosen'; text: string }
  | { type: 'versionChoiceFailed'; text: string; base: string }
  | { type: 'versionDeleted'; wasCurrent: boolean; base: string };

export const initialEditorText: EditorTextState = {
  target: '',
  content: '',
  base: '',
  dirty: false,
  loading: false,
  saving: false,
};

export function editorTextReducer(state: EditorTextState, event: EditorTextEvent): EditorTextState {
  switch (event.type) {
    case 'targetChanged':
      // A running save keeps its flag: it still ends, and a second one must not start meanwhile.
      return { ...initialEditorText, target: event.target, loading: event.loading, saving: state.saving };
    case 'loaded':
      if (event.target !== state.target) return state;
      if (event.restored !== undefined) {
        return { ...state, content: event.restored, base: event.base, dirty: true, loading: false };
      }
      return { ...state, base: event.base, content: state.dirty ? state.content : event.base, loading: false };
    case 'loadFailed':
      return event.target === state.target ? { ...state, loading: false } : state;
    case 'typed':
      return { ...state, content: event.text, dirty: true };
    case 'saveStarted':
      return { ...state, saving: true };
    case 'saved':
      if (event.target !== state.target) return { ...state, saving: false };
      // Text typed while the save ran stays unsaved.
      return { ...state, saving: false, base: event.text, dirty: state.content !== event.text };
    case 'saveFailed':
      return { ...state, saving: false };
    case 'discarded':
      return { ...state, content: state.base, dirty: false };
    case 'versionChosen':
      return { ...state, content: event.text, base: event.text, dirty: false };
    case 'versionChoiceFailed':
      return { ...state, content: event.text, base: event.base, dirty: true };
    case 'versionDeleted':
      if (!event.wasCurrent) return state;
      return { ...state, base: event.base, content: event.base, dirty: false };
  }
}
