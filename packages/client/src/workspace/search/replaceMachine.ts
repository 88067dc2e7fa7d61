import type { ReplacePlan } from './replacePlan';
import type { MatchOptions } from './searchTypes';
import { DEFAULT_MATCH } from './searchTypes';

/**
 * The replace part of the search panel: the replacement as typed, the match options, which
 * hits are unchecked, and one replace at a time (asked, confirmed, running, ended).
 */
export type ReplacePhase =
  | { status: 'editing' }
  | { status: 'confirming'; plan: ReplacePlan }
  | { status: 'replacing'; plan: ReplacePlan }
  | { status: 'refused'; reason: 'unsaved'; names: string[] }
  | { status: 'refused'; reason: 'nothingSelected' }
  /** `skipped` places changed or deleted since the search; `unsaved` names those holding unsaved text. */
  | { status: 'done'; replaced: number; skipped: number; unsaved: string[] }
  | { status: 'failed'; message: string };

export interface ReplaceState {
  open: boolean;
  replacement: string;
  options: MatchOptions;
  unchecked: ReadonlySet<string>;
  phase: ReplacePhase;
}

export type ReplaceEvent =
  | { type: 'TOGGLED' }
  | { type: 'REPLACEMENT_TYPED'; text: string }
  | { type: 'OPTION_SET'; option: keyof MatchOptions; value: boolean }
  | { type: 'HIT_TOGGLED'; key: string }
  | { type: 'ALL_SET'; keys: string[]; checked: boolean }
  /** A new search answer: its hits start checked. */
  | { type: 'HITS_CHANGED' }
  | { type: 'ASKED'; plan: ReplacePlan; unsavedNames: string[] }
  | { type: 'CANCELLED' }
  | { type: 'CONFIRMED' }
  | { type: 'SUCCEEDED'; replaced: number; skipped: number; unsaved: string[] }
  | { type: 'FAILED'; message: string };

export const REPLACE_START: ReplaceState = {
  open: false,
  replacement: '',
  options: DEFAULT_MATCH,
  unchecked: new Set(),
  phase: { status: 'editing' },
};

const busy = (s: ReplaceState) => s.phase.status === 'confirming' || s.phase.status === 'replacing';

export function replaceReducer(state: ReplaceState, event: ReplaceEvent): ReplaceState {
  switch (event.type) {
    case 'TOGGLED':
      if (busy(state)) return state;
      return { ...state, open: !state.open, phase: { status: 'editing' } };
    case 'REPLACEMENT_TYPED':
      if (state.phase.status === 'replacing') return state;
      return { ...state, replacement: event.text, phase: state.phase.status === 'done' ? state.phase : { status: 'editing' } };
    case 'OPTION_SET':
      if (busy(state)) return state;
      return { ...state, options: { ...state.options, [event.option]: event.value }, phase: { status: 'editing' } };
    case 'HIT_TOGGLED': {
      if (busy(state)) return state;
      const unchecked = new Set(state.unchecked);
      if (unchecked.has(event.key)) unchecked.delete(event.key);
      else unchecked.add(event.key);
      return { ...state, unchecked, phase: { status: 'editing' } };
    }
    case 'ALL_SET': {
      if (busy(state)) return state;
      const unchecked = new Set(state.unchecked);
      for (const key of event.keys) {
        if (event.checked) unchecked.delete(key);
        else unchecked.add(key);
      }
      return { ...state, unchecked, phase: { status: 'editing' } };
    }
    case 'HITS_CHANGED':
      // The result of a replace stays readable over the new answer that follows it.
      if (state.phase.status === 'replacing') return state;
      return {
        ...state,
        unchecked: new Set(),
        phase: state.phase.status === 'done' ? state.phase : { status: 'editing' },
      };
    case 'ASKED':
      if (busy(state)) return state;
      if (event.unsavedNames.length > 0) return { ...state, phase: { status: 'refused', reason: 'unsaved', names: event.unsavedNames } };
      if (event.plan.targets.length === 0) return { ...state, phase: { status: 'refused', reason: 'nothingSelected' } };
      return { ...state, phase: { status: 'confirming', plan: event.plan } };
    case 'CANCELLED':
      return state.phase.status === 'confirming' ? { ...state, phase: { status: 'editing' } } : state;
    case 'CONFIRMED':
      return state.phase.status === 'confirming' ? { ...state, phase: { status: 'replacing', plan: state.phase.plan } } : state;
    case 'SUCCEEDED':
      if (state.phase.status !== 'replacing') return state;
      return { ...state, phase: { status: 'done', replaced: event.replaced, skipped: event.skipped, unsaved: event.unsaved } };
    case 'FAILED':
      if (state.phase.status !== 'replacing') return state;
      return { ...state, phase: { status: 'failed', message: event.message } };
  }
}
