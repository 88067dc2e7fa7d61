import { createRoot } from 'react-dom/client';
import { adoptAccessTokenFromAddress } from '../core/accessToken';
import { mergePluginDictionaries, runInit } from '../core/plugins/init';
import { installPlugins } from '../core/plugins/registry';
import { currentPage, HOME_PATH, startRouter } from '../core/router';
import '../core/styles/global.css';
import { followUiPrefs, loadUiPrefs } from '../core/uiPrefs';
import { moveLocalSnapshots } from '../workspace/session/snapshots';
import { useDocumentStore } from '../workspace/stores/documentStore';
import { App } from './App';
import { BUILTIN_PLUGINS } from './builtinPlugins';
import { ROUTES } from './routes';

/**
 * Installs the built-in plugins and the routes, mounts the application and runs the plugins'
 * start-up, once per document. The writer's display choices come from the service first, so a
 * new port (a new, empty page storage) draws the same program.
 */
export function startApp(mount: HTMLElement): void {
  adoptAccessTokenFromAddress();
  installPlugins(BUILTIN_PLUGINS);
  startRouter(ROUTES);
  // The list's request leaves with the page's code and the display choices, not after them.
  if (currentPage()?.path === HOME_PATH) useDocumentStore.getState().startEarlyLoad();
  mergePluginDictionaries();
  void loadUiPrefs().finally(() => {
    followUiPrefs();
    createRoot(mount).render(<App />);
    runInit().catch((err) => console.error('[app] runInit failed', err));
    // Unsaved text kept in this page's storage while the service was out of reach.
    moveLocalSnapshots().catch((err) => console.error('[app] moving kept snapshots failed', err));
  });
}
