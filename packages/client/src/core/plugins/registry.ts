// The compiled-in plugin list. Its order decides every tie (headers, reply hooks, slots).
import type { ClientPlugin } from './types';
import { settingsPlugin } from './builtin/settingsPlugin';
import { userPlugin } from './builtin/userPlugin';
import { desktopPlugin } from './builtin/desktopPlugin';

const plugins: readonly ClientPlugin[] = Object.freeze([settingsPlugin, userPlugin, desktopPlugin]);

export function getPlugins(): readonly ClientPlugin[] {
  return plugins;
}
