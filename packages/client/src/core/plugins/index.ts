export type { ClientPlugin, SlotRenderer, SettingsMenuItem, ActionReply, ReplyVerdict, LabelSource } from './types';
export { getPlugins, installPlugins } from './registry';
export { runInit, mergePluginDictionaries, getSettingsPageLabel, pluginStyles } from './init';
export { registerSettingsLauncher, getSettingsLauncher } from './settingsLauncher';
export { SlotHost } from './SlotHost';
