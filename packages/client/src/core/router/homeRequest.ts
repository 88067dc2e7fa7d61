// Going home from anywhere (the shell menu's "回到首页", the logo of the settings page) starts the
// list afresh, which ends every page under it. A page holding unsaved text registers a handler
// that takes the request over and asks first; without one the list opens at once.
import { reLaunch } from './pageStack';
import { HOME_PATH } from './routeTable';

type HomeHandler = () => void;
let handler: HomeHandler | null = null;

/** The handler goes home itself (or not, when the writer cancels). Returns the unregistering function. */
export function setHomeHandler(next: HomeHandler): () => void {
  handler = next;
  return () => {
    if (handler === next) handler = null;
  };
}

export function requestGoHome(): void {
  if (handler) handler();
  else void reLaunch({ url: `/${HOME_PATH}` });
}
