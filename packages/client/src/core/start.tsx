import { createRoot } from 'react-dom/client';
import { App } from './App';
import { BUILTIN_PLUGINS } from '../app/builtinPlugins';
import { mergePluginDictionaries, runInit } from './plugins/init';
import { installPlugins } from './plugins/registry';
import { startRouter } from './router';
import './styles/global.css';

/** Mounts the application and runs the plugins' start-up, once per document. */
export function startApp(mount: HTMLElement): void {
  installPlugins(BUILTIN_PLUGINS);
  startRouter();
  mergePluginDictionaries();
  createRoot(mount).render(<App />);
  runInit().catch((err) => console.error('[app] runInit failed', err));
}
