import type { ClientPlugin } from '../types';
import { SettingsContent } from '../../../settings/SettingsContent';

export const settingsPlugin: ClientPlugin = {
  id: 'settings',
  ui: { slots: { 'settings.body': () => <SettingsContent /> } },
};
