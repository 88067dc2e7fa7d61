import type { ReactNode } from 'react';
import type { ClientPlugin } from '../../core/plugins/types';
import { useUiStore } from '../../core/layout/uiStore';
import { DesktopSettingsDialog, SETTINGS_DIALOG_STYLES } from '../../settings/DesktopSettingsDialog';
import { desktopStartup } from './desktopStartup';

/** The article list draws no header bar; every other page keeps its own. */
function HeaderGate({ children }: { children: ReactNode }) {
  const variant = useUiStore((s) => s.pageVariant);
  return variant === 'home' ? null : <>{children}</>;
}

export const desktopPlugin: ClientPlugin = {
  id: 'desktop',
  styles: SETTINGS_DIALOG_STYLES,
  app: { onInit: desktopStartup },
  ui: {
    slots: {
      'main.head': (node) => <HeaderGate>{node}</HeaderGate>,
      root: () => <DesktopSettingsDialog />,
    },
  },
};
