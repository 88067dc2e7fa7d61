import { create } from 'zustand';

interface SettingsDialogState {
  open: boolean;
  setOpen: (open: boolean) => void;
}

export const useSettingsDialogStore = create<SettingsDialogState>((set) => ({
  open: false,
  setOpen: (open) => set({ open }),
}));

export function openSettingsDialog(): void {
  useSettingsDialogStore.getState().setOpen(true);
}

export function closeSettingsDialog(): void {
  useSettingsDialogStore.getState().setOpen(false);
}

export function toggleSettingsDialog(): void {
  const { open, setOpen } = useSettingsDialogStore.getState();
  setOpen(!open);
}
