// The plugins compiled into the app, in the order the host consults them.
import type { ClientPlugin } from '../core/plugins/types';
import { settingsPlugin } from '../settings/settingsPlugin';
import { desktopPlugin } from './plugins/desktopPlugin';
import { userPlugin } from './plugins/userPlugin';

export const BUILTIN_PLUGINS: readonly ClientPlugin[] = [settingsPlugin, userPlugin, desktopPlugin];
