import { create } from 'zustand';
import { CLOSED, compareReducer, type CompareEvent, type CompareState } from './compareMachine';

interface CompareStore {
  state: CompareState;
  send: (event: CompareEvent) => void;
}

/** Holds the compare view's state so the version tabs can open it and the page can show it. */
export const useCompareStore = create<CompareStore>()((set, get) => ({
  state: CLOSED,
  send: (event) => set({ state: compareReducer(get().state, event) }),
}));

export function openCompare(fromId: string, toId = ''): void {
  useCompareStore.getState().send({ type: 'OPEN', fromId, toId });
}
