/**
 * The text in the editor's text box as one state machine. `dirty` is the only "unsaved" flag:
 * while it is set, store changes never replace what the user typed or what a snapshot restored.
 * `base` is always the stored text of the shown target's current version (`baseId`), so
 * discarding can go back to it whatever the dialog's pending action is.
 *
 * `typedOn` is the version the box's text was typed on. The writer's own saves, choices and
 * deletions move it along with the base; only a change made elsewhere (a replace across the
 * manuscript, another window) moves the base alone. Unsaved text whose base moved that way is
 * `baseMoved`: it is kept, the writer is told, and it is saved only once they choose to keep it.
 */
export interface EditorTextState {
  /** "<docId>\n<targetKey>" of the shown target; events for another target are ignored. */
  target: string;
  content: string;
  base: string;
  /** The id of the current version, "" when the target has none. */
  baseId: string;
  typedOn: string;
  dirty: boolean;
  /** The target's versions, or the article's unsaved text, are not held yet. */
  loading: boolean;
  /**
   * What could not be read: the box stays shut until a retry brings it. Unsaved text that was
   * never read must not be written over by the next keystroke's snapshot.
   */
  failure: 'versions' | 'snapshots' | null;
  saving: boolean;
  /** A replace across the manuscript is changing this target: typing waits until it ends. */
  replacing: boolean;
}

/** What a version choice replaces, so that its failure can put back exactly this. */
export type TextBefore = Pick<EditorTextState, 'content' | 'base' | 'baseId' | 'typedOn' | 'dirty'>;

export type EditorTextEvent =
  | { type: 'targetChanged'; target: string; loading: boolean }
  /** The stored text of the target's current version; `restored` is a snapshot shown instead. */
  | { type: 'loaded'; target: string; base: string; baseId: string; restored?: { text: string; typedOn: string } }
  | { type: 'loadFailed'; target: string; failure: 'versions' | 'snapshots' }
  | { type: 'retried'; target: string }
  | { type: 'typed'; text: string }
  | { type: 'saveStarted' }
  | { type: 'saved'; target: string; text: string; versionId: string }
  | { type: 'saveFailed' }
  | { type: 'discarded' }
  /** The writer keeps their text over the version that moved under it; saving may go ahead. */
  | { type: 'mineKept' }
  | { type: 'versionChosen'; text: string; versionId: string }
  | { type: 'versionChoiceFailed'; before: TextBefore }
  | { type: 'versionDeleted'; wasCurrent: boolean; base: string; baseId: string }
  | { type: 'replaceStarted'; target: string }
  | { type: 'replaceEnded'; target: string };

export const initialEditorText: EditorTextState = {
  target: '',
  content: '',
  base: '',
  baseId: '',
  typedOn: '',
  dirty: false,
  loading: false,
  failure: null,
  saving: false,
  replacing: false,
};

/** Unsaved text typed on a version that is no longer current, by a change made elsewhere. */
export const baseMoved = (s: EditorTextState) => s.dirty && s.typedOn !== s.baseId;

/** The writer's own change of the current version: the text in the box goes along with it. */
function ownBase(state: EditorTextState, base: string, baseId: string): EditorTextState {
  if (state.dirty) return { ...state, base, baseId, typedOn: baseId, dirty: state.content !== base };
  return { ...state, content: base, base, baseId, typedOn: baseId, dirty: false };
}

export function editorTextReducer(state: EditorTextState, event: EditorTextEvent): EditorTextState {
  switch (event.type) {
    case 'targetChanged':
      // A running save keeps its flag: it still ends, and a second one must not start meanwhile.
      return { ...initialEditorText, target: event.target, loading: event.loading, saving: state.saving };
    case 'loaded': {
      if (event.target !== state.target) return state;
      const { base, baseId, restored } = event;
      const opened = { ...state, base, baseId, loading: false, failure: null };
      if (restored) return { ...opened, content: restored.text, typedOn: restored.typedOn, dirty: true };
      // Unsaved text stays on the version it was typed on, whatever became current meanwhile.
      return state.dirty ? opened : { ...opened, content: base, typedOn: baseId };
    }
    case 'loadFailed':
      // A text already shown stays usable; only a box still waiting for its text is shut.
      if (event.target !== state.target || !state.loading) return state;
      return { ...state, loading: false, failure: event.failure };
    case 'retried':
      return event.target === state.target && state.failure ? { ...state, loading: true, failure: null } : state;
    case 'typed':
      // The box takes no typing while its text is not all there or a replace is changing it.
      if (state.replacing || state.loading || state.failure) return state;
      // Typing back to the stored text leaves nothing to save.
      if (event.text === state.base) return { ...state, content: event.text, typedOn: state.baseId, dirty: false };
      return { ...state, content: event.text, dirty: true };
    case 'saveStarted':
      return { ...state, saving: true };
    case 'saved':
      if (event.target !== state.target) return { ...state, saving: false };
      // Text typed while the save ran stays unsaved, on top of the version just made.
      return { ...state, saving: false, base: event.text, baseId: event.versionId, typedOn: event.versionId, dirty: state.content !== event.text };
    case 'saveFailed':
      return { ...state, saving: false };
    case 'discarded':
      return { ...state, content: state.base, typedOn: state.baseId, dirty: false };
    case 'mineKept':
      return state.dirty ? { ...state, typedOn: state.baseId } : state;
    case 'versionChosen':
      // Text typed since the choice was asked for is never replaced: only what it is compared with.
      return ownBase(state, event.text, event.versionId);
    case 'versionChoiceFailed':
      return state.dirty ? ownBase(state, event.before.base, event.before.baseId) : { ...state, ...event.before };
    case 'versionDeleted':
      return event.wasCurrent ? ownBase(state, event.base, event.baseId) : state;
    case 'replaceStarted':
    case 'replaceEnded': {
      const replacing = event.type === 'replaceStarted';
      return event.target === state.target && state.replacing !== replacing ? { ...state, replacing } : state;
    }
  }
}
