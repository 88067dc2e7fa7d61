import type { Version } from '../types';

export type CompareLayout = 'inline' | 'split';

/** The compare view: closed, loading the history, showing two versions, restoring one. */
export type CompareState =
  | { status: 'closed' }
  | { status: 'loading'; fromId: string; toId: string; layout: CompareLayout }
  | { status: 'failed'; fromId: string; toId: string; layout: CompareLayout; message: string }
  | { status: 'ready'; fromId: string; toId: string; layout: CompareLayout; versions: Version[] }
  | { status: 'restoring'; fromId: string; toId: string; layout: CompareLayout; versions: Version[]; restoringId: string };

export type CompareEvent =
  /** `toId` "" lets the view choose the partner: the version saved just before `fromId`. */
  | { type: 'OPEN'; fromId: string; toId: string }
  | { type: 'LOADED'; versions: Version[] }
  | { type: 'LOAD_FAILED'; message: string }
  | { type: 'PICK_FROM'; id: string }
  | { type: 'PICK_TO'; id: string }
  | { type: 'TOGGLE_LAYOUT' }
  | { type: 'RESTORE'; id: string }
  | { type: 'RESTORE_FAILED' }
  | { type: 'RESTORED' }
  | { type: 'CLOSE' };

export const CLOSED: CompareState = { status: 'closed' };

/** The version saved before `id` in a newest-first history, else the one after it. */
function partnerOf(versions: Version[], id: string): string {
  const index = versions.findIndex((v) => v.id === id);
  return (versions[index + 1] ?? versions[index - 1])?.id ?? id;
}

export function compareReducer(state: CompareState, event: CompareEvent): CompareState {
  switch (event.type) {
    case 'OPEN':
      return {
        status: 'loading',
        fromId: event.fromId,
        toId: event.toId,
        layout: state.status === 'closed' ? 'inline' : state.layout,
      };
    case 'CLOSE':
      return CLOSED;
  }
  if (state.status === 'closed') return state;
  switch (event.type) {
    case 'LOADED': {
      if (state.status !== 'loading') return state;
      const versions = event.versions;
      const has = (id: string) => versions.some((v) => v.id === id);
      if (!has(state.fromId)) return { ...state, status: 'failed', message: '' };
      const toId = state.toId && has(state.toId) ? state.toId : partnerOf(versions, state.fromId);
      return { status: 'ready', fromId: state.fromId, toId, layout: state.layout, versions };
    }
    case 'LOAD_FAILED':
      return state.status === 'loading' ? { ...state, status: 'failed', message: event.message } : state;
    case 'TOGGLE_LAYOUT':
      return { ...state, layout: state.layout === 'inline' ? 'split' : 'inline' };
    case 'PICK_FROM':
      return state.status === 'ready' ? { ...state, fromId: event.id } : state;
    case 'PICK_TO':
      return state.status === 'ready' ? { ...state, toId: event.id } : state;
    case 'RESTORE':
      return state.status === 'ready' ? { ...state, status: 'restoring', restoringId: event.id } : state;
    case 'RESTORE_FAILED':
      if (state.status !== 'restoring') return state;
      return { status: 'ready', fromId: state.fromId, toId: state.toId, layout: state.layout, versions: state.versions };
    case 'RESTORED':
      return state.status === 'restoring' ? CLOSED : state;
  }
}
