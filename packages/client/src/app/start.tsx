import { createRoot } from 'react-dom/client';
import { mergePluginDictionaries, runInit } from '../core/plugins/init';
import { installPlugins } from '../core/plugins/registry';
import { startRouter } from '../core/router';
import '../core/styles/global.css';
import { App } from './App';
import { BUILTIN_PLUGINS } from './builtinPlugins';
import { ROUTES } from './routes';

/** Installs the built-in plugins and the routes, mounts the application and runs the plugins' start-up, once per document. */
export function startApp(mount: HTMLElement): void {
  installPlugins(BUILTIN_PLUGINS);
  startRouter(ROUTES);
  mergePluginDictionaries();
  createRoot(mount).render(<App />);
  runInit().catch((err) => console.error('[app] runInit failed', err));
}
