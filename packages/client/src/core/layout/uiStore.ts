import { create } from 'zustand';

export type PageVariant = 'home' | 'editor' | 'settings' | 'custom';

interface UiState {
  sidebarOpen: boolean;
  setSidebarOpen: (open: boolean) => void;
  closeSidebar: () => void;
  breadcrumb: string;
  setBreadcrumb: (text: string) => void;
  pageVariant: PageVariant | null;
  setPageVariant: (variant: PageVariant | null) => void;
}

export const useUiStore = create<UiState>((set) => ({
  sidebarOpen: true,
  setSidebarOpen: (open) => set({ sidebarOpen: open }),
  closeSidebar: () => set({ sidebarOpen: false }),
  breadcrumb: '',
  setBreadcrumb: (text) => set({ breadcrumb: text }),
  pageVariant: null,
  setPageVariant: (variant) => set({ pageVariant: variant }),
}));
