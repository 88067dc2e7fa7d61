import type { ClientPlugin } from '../core/plugins/types';
import { SettingsContent } from './SettingsContent';

export const settingsPlugin: ClientPlugin = {
  id: 'settings',
  ui: { slots: { 'settings.body': () => <SettingsContent /> } },
};
