// The whole-novel review: an estimate, the writer's go-ahead, one pass per chapter (or part of
// a long chapter) in order, then one streamed review of the whole book.

/** One chapter pass as the service plans it. */
export interface NovelUnit {
  chapterId: string;
  /** 1-based position among all chapters. */
  chapter: number;
  title: string;
  part: number;
  parts: number;
  chars: number;
  /** Its last pass still holds (same text, same prompt): it will not be sent again. */
  cached: boolean;
}

/** Reply of `novelReview.plan`. */
export interface NovelPlan {
  fullChars: number;
  budget: number;
  fits: boolean;
  cutChars: number;
  chapters: number;
  passes: number;
  unread: number;
  requests: number;
  chars: number;
  units: NovelUnit[];
}

export type NovelPhase = 'idle' | 'estimating' | 'confirming' | 'reading' | 'final' | 'stopped' | 'failed' | 'done';

export interface NovelState {
  phase: NovelPhase;
  plan: NovelPlan | null;
  /** The unit being read (reading), or the one a stop or failure happened at. */
  index: number;
  error: string;
  /**
   * Where a failure happened, so that a retry goes on from there; `changed` is a chapter deleted
   * or cut differently since the estimate: the plan cannot go on, a new estimate can.
   */
  failedIn: 'plan' | 'chapter' | 'changed' | 'final' | null;
}

export type NovelEvent =
  | { type: 'estimate' }
  | { type: 'planned'; plan: NovelPlan }
  | { type: 'planFailed'; error: string }
  | { type: 'confirm' }
  | { type: 'cancel' }
  | { type: 'chapterRead' }
  /** `gone`: the failed unit is no longer in the article as the service now plans it. */
  | { type: 'chapterFailed'; error: string; gone?: boolean }
  | { type: 'finalDone' }
  | { type: 'finalFailed'; error: string }
  | { type: 'stop' }
  | { type: 'retry' }
  | { type: 'dismiss' };

export const initialNovelState: NovelState = { phase: 'idle', plan: null, index: 0, error: '', failedIn: null };

const ended = (phase: NovelPhase) => phase === 'idle' || phase === 'stopped' || phase === 'failed' || phase === 'done';

/** The state after `event`; an event that does not apply where the run is (a late reply after a stop) changes nothing. */
export function novelReducer(state: NovelState, event: NovelEvent): NovelState {
  switch (event.type) {
    case 'estimate':
      return ended(state.phase) ? { ...initialNovelState, phase: 'estimating', plan: state.plan } : state;
    case 'planned':
      if (state.phase !== 'estimating') return state;
      return { ...state, phase: 'confirming', plan: event.plan, index: 0 };
    case 'planFailed':
      return state.phase === 'estimating' ? { ...state, phase: 'failed', error: event.error, failedIn: 'plan' } : state;
    case 'confirm': {
      if (state.phase !== 'confirming' || !state.plan || state.plan.units.length === 0) return state;
      return { ...state, phase: 'reading', index: 0 };
    }
    case 'cancel':
      return state.phase === 'confirming' ? { ...state, phase: 'idle' } : state;
    case 'chapterRead': {
      if (state.phase !== 'reading' || !state.plan) return state;
      const next = state.index + 1;
      return next < state.plan.units.length ? { ...state, index: next } : { ...state, phase: 'final' };
    }
    case 'chapterFailed':
      if (state.phase !== 'reading') return state;
      return { ...state, phase: 'failed', error: event.error, failedIn: event.gone ? 'changed' : 'chapter' };
    case 'finalDone':
      return state.phase === 'final' ? { ...state, phase: 'done' } : state;
    case 'finalFailed':
      return state.phase === 'final' ? { ...state, phase: 'failed', error: event.error, failedIn: 'final' } : state;
    case 'stop':
      return state.phase === 'reading' || state.phase === 'final' || state.phase === 'estimating'
        ? { ...state, phase: 'stopped' }
        : state;
    case 'retry':
      if (state.phase !== 'failed') return state;
      if (state.failedIn === 'chapter') return { ...state, phase: 'reading', error: '', failedIn: null };
      if (state.failedIn === 'final') return { ...state, phase: 'final', error: '', failedIn: null };
      return { ...initialNovelState, phase: 'estimating', plan: state.plan };
    case 'dismiss':
      return ended(state.phase) || state.phase === 'confirming' ? { ...initialNovelState, plan: state.plan } : state;
  }
}

/** The unit being read or stopped at, for the progress line. */
export function currentUnit(state: NovelState): NovelUnit | undefined {
  return state.plan?.units[Math.min(state.index, Math.max(0, (state.plan?.units.length ?? 1) - 1))];
}
