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
  /** Its versions could not be fetched: the box stays shut until a retry brings them. */
  failed: boolean;
  saving: boolean;
}

/** What a version choice replaces, so that its failure can put back exactly this. */
export type TextBefore = Pick<EditorTextState, 'content' | 'base' | 'dirty'>;

export type EditorTextEvent =
  | { type: 'targetChanged'; target: string; loading: boolean }
  /** The stored text of the target's current version; `restored` is a snapshot shown instead. */
  | { type: 'loaded'; target: string; base: string; restored?: string }
  | { type: 'loadFailed'; target: string }
  | { type: 'retried'; target: string }
  | { type: 'typed'; text: string }
  | { type: 'saveStarted' }
  | { type: 'saved'; target: string; text: string }
  | { type: 'saveFailed' }
  | { type: 'discarded' }
  | { type: 'versionChosen'; text: string }
  | { type: 'versionChoiceFailed'; before: TextBefore }
  | { type: 'versionDeleted'; wasCurrent: boolean; base: string };

export const initialEditorText: EditorTextState = {
  target: '',
  content: '',
  base: '',
  dirty: false,
  loading: false,
  failed: false,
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
        return { ...state, content: event.restored, base: event.base, dirty: true, loading: false, failed: false };
      }
      return { ...state, base: event.base, content: state.dirty ? state.content : event.base, loading: false, failed: false };
    case 'loadFailed':
      // A text already shown stays usable; only a box still waiting for its text is shut.
      if (event.target !== state.target || !state.loading) return state;
      return { ...state, loading: false, failed: true };
    case 'retried':
      return event.target === state.target && state.failed ? { ...state, loading: true, failed: false } : state;
    case 'typed':
      // Typing back to the stored text leaves nothing to save.
      return { ...state, content: event.text, dirty: event.text !== state.base };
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
      // Text typed since the choice was asked for is never replaced: only what it is compared with.
      if (state.dirty) return { ...state, base: event.text, dirty: state.content !== event.text };
      return { ...state, content: event.text, base: event.text, dirty: false };
    case 'versionChoiceFailed': {
      const { before } = event;
      if (state.dirty) return { ...state, base: before.base, dirty: state.content !== before.base };
      return { ...state, content: before.content, base: before.base, dirty: before.dirty };
    }
    case 'versionDeleted':
      if (!event.wasCurrent) return state;
      if (state.dirty) return { ...state, base: event.base, dirty: state.content !== event.base };
      return { ...state, base: event.base, content: event.base, dirty: false };
  }
}
