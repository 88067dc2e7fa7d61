import type { ClientPlugin } from '../core/plugins/types';
import { SettingsContent } from './SettingsContent';
import { SettingsMenu } from './SettingsMenu';

export const settingsPlugin: ClientPlugin = {
  id: 'settings',
  ui: {
    slots: {
      'settings.body': () => <SettingsContent />,
      'gear.menu': (_node, ctx) => <SettingsMenu showReviewStyle={ctx.showReviewStyle === true} onClose={ctx.onClose as () => void} />,
    },
  },
};
