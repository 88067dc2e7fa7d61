// The plugin host's list. The app installs its plugins at start, before the first render;
// their order decides every tie (headers, reply hooks, slots). Until then the list is empty.
import type { ClientPlugin } from './types';

let plugins: readonly ClientPlugin[] = Object.freeze([]);

export function installPlugins(list: readonly ClientPlugin[]): void {
  plugins = Object.freeze([...list]);
}

export function getPlugins(): readonly ClientPlugin[] {
  return plugins;
}
