import type { SearchHit } from './searchTypes';

/**
 * The sidebar search: idle (no query), waiting for typing to pause, asking the service,
 * showing the answer or a failure. Every request carries a number so a late answer to an
 * older query is dropped.
 */
export type SearchState =
  | { status: 'idle'; query: ''; seq: number }
  | { status: 'typing'; query: string; seq: number }
  | { status: 'searching'; query: string; seq: number }
  | { status: 'done'; query: string; seq: number; hits: SearchHit[]; more: boolean }
  | { status: 'failed'; query: string; seq: number; message: string };

export type SearchEvent =
  | { type: 'INPUT'; query: string }
  | { type: 'PAUSED' }
  | { type: 'ANSWERED'; seq: number; hits: SearchHit[]; more: boolean }
  | { type: 'FAILED'; seq: number; message: string }
  | { type: 'CLEAR' };

export const SEARCH_IDLE: SearchState = { status: 'idle', query: '', seq: 0 };

export function searchReducer(state: SearchState, event: SearchEvent): SearchState {
  switch (event.type) {
    case 'INPUT':
      // Blank text is no query; each change supersedes whatever was asked before.
      return event.query.trim() === ''
        ? { status: 'idle', query: '', seq: state.seq + 1 }
        : { status: 'typing', query: event.query, seq: state.seq + 1 };
    case 'CLEAR':
      return { status: 'idle', query: '', seq: state.seq + 1 };
    case 'PAUSED':
      return state.status === 'typing' ? { ...state, status: 'searching' } : state;
    case 'ANSWERED':
      if (state.status !== 'searching' || event.seq !== state.seq) return state;
      return { status: 'done', query: state.query, seq: state.seq, hits: event.hits, more: event.more };
    case 'FAILED':
      if (state.status !== 'searching' || event.seq !== state.seq) return state;
      return { status: 'failed', query: state.query, seq: state.seq, message: event.message };
  }
}
