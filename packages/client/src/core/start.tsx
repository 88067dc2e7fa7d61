import { createRoot } from 'react-dom/client';
import { App } from './App';
import { mergePluginDictionaries, runInit } from './plugins/init';
import { startRouter } from './router';
import './styles/global.css';

/** Mounts the application and runs the plugins' start-up, once per document. */
export function startApp(mount: HTMLElement): void {
  startRouter();
  mergePluginDictionaries();
  createRoot(mount).render(<App />);
  runInit().catch((err) => console.error('[app] runInit failed', err));
}
