import { mergePluginI18n, t } from '../i18n';
import { getPlugins } from './registry';

export function mergePluginDictionaries(): void {
  mergePluginI18n(getPlugins());
}

/** Runs every start-up hook once, in registry order; a failing hook never stops the next. */
export async function runInit(): Promise<void> {
  for (const plugin of getPlugins()) {
    const onInit = plugin.app?.onInit;
    if (!onInit) continue;
    try {
      await onInit();
    } catch (err) {
      console.error(`[plugin] onInit failed (${plugin.id}):`, err);
    }
  }
}

export function getSettingsPageLabel(): string {
  for (const plugin of getPlugins()) {
    const label = plugin.settingsPageLabel;
    if (label) return typeof label === 'function' ? label() : label;
  }
  return t('settings.advanced');
}

export function pluginStyles(): string {
  return getPlugins()
    .map((p) => p.styles ?? '')
    .filter(Boolean)
    .join('\n');
}
