import { create } from 'zustand';

/**
 * Carries a review request from the editor to the assistant panel: `seq` counts requests, so a
 * listener can tell a new one from one it has already handled.
 */
export interface ReviewState {
  seq: number;
  focus: unknown;
  startReview: (focus?: unknown) => void;
  consumeFocus: () => unknown;
}

export const useReviewStore = create<ReviewState>()((set, get) => ({
  seq: 0,
  focus: null,
  startReview: (focus) => set((s) => ({ seq: s.seq + 1, focus: focus ?? null })),
  consumeFocus: () => {
    const { focus } = get();
    set({ focus: null });
    return focus;
  },
}));
