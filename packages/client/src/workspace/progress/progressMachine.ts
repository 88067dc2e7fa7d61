import type { WritingStats } from './progressApi';

/**
 * The progress view: loading the figures, showing them, or the failure; beside the figures,
 * the daily goal as the writer types it and its save. Every load carries a number so a late
 * answer to an older one is dropped.
 */
export type GoalState =
  | { status: 'idle' }
  | { status: 'saving' }
  | { status: 'invalid' }
  | { status: 'failed'; message: string };

export type ProgressState =
  | { status: 'loading'; seq: number }
  | { status: 'failed'; seq: number; message: string }
  | { status: 'ready'; seq: number; stats: WritingStats; goalText: string; goal: GoalState };

export type ProgressEvent =
  | { type: 'LOAD' }
  | { type: 'LOADED'; seq: number; stats: WritingStats }
  | { type: 'LOAD_FAILED'; seq: number; message: string }
  | { type: 'GOAL_TYPED'; text: string }
  | { type: 'GOAL_SUBMITTED' }
  | { type: 'GOAL_SAVED'; dailyGoal: number }
  | { type: 'GOAL_FAILED'; message: string };

export const PROGRESS_START: ProgressState = { status: 'loading', seq: 1 };

const goalText = (goal: number) => (goal > 0 ? String(goal) : '');

/** The goal the text stands for: a whole number from 0 up to `max`, blank for none. */
export function parseGoal(text: string, max: number): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return 0;
  if (!/^\d+$/.test(trimmed)) return null;
  const n = Number(trimmed);
  return n <= max ? n : null;
}

export function progressReducer(state: ProgressState, event: ProgressEvent, maxGoal = 1_000_000): ProgressState {
  switch (event.type) {
    case 'LOAD':
      return { status: 'loading', seq: state.seq + 1 };
    case 'LOADED':
      if (state.status !== 'loading' || event.seq !== state.seq) return state;
      return { status: 'ready', seq: state.seq, stats: event.stats, goalText: goalText(event.stats.dailyGoal), goal: { status: 'idle' } };
    case 'LOAD_FAILED':
      if (state.status !== 'loading' || event.seq !== state.seq) return state;
      return { status: 'failed', seq: state.seq, message: event.message };
    case 'GOAL_TYPED':
      if (state.status !== 'ready' || state.goal.status === 'saving') return state;
      return { ...state, goalText: event.text, goal: { status: 'idle' } };
    case 'GOAL_SUBMITTED':
      if (state.status !== 'ready' || state.goal.status === 'saving') return state;
      return { ...state, goal: parseGoal(state.goalText, maxGoal) === null ? { status: 'invalid' } : { status: 'saving' } };
    case 'GOAL_SAVED':
      if (state.status !== 'ready') return state;
      return {
        ...state,
        stats: { ...state.stats, dailyGoal: event.dailyGoal },
        goalText: goalText(event.dailyGoal),
        goal: { status: 'idle' },
      };
    case 'GOAL_FAILED':
      if (state.status !== 'ready') return state;
      return { ...state, goal: { status: 'failed', message: event.message } };
  }
}
