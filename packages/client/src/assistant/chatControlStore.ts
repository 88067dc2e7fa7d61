import { create } from 'zustand';

/**
 * The assistant's input, shared: the panel keeps its input text and placeholder here and
 * registers its send and stop operations, so any component can read or drive them.
 */
export interface ChatControlState {
  input: string;
  placeholder: string;
  send: () => void;
  abort: () => void;
  setInput: (text: string) => void;
  setPlaceholder: (text: string) => void;
  registerControls: (controls: { send: () => void; abort: () => void }) => void;
}

const nothing = () => {};

export const useChatControlStore = create<ChatControlState>()((set) => ({
  input: '',
  placeholder: '',
  send: nothing,
  abort: nothing,
  setInput: (input) => set({ input }),
  setPlaceholder: (placeholder) => set({ placeholder }),
  registerControls: ({ send, abort }) => set({ send, abort }),
}));
