// The service started by the desktop app answers an action only when it carries that start's
// access token, so another program or another user's browser on this computer cannot read or
// change the writer's novels. In the app's window the shell hands the token over through its
// bridge; a browser gets it once in the address (`?token=…`), which the page takes out of the
// address bar at start and keeps for the tab's session, so a reload still works.
import { bridgeAccessToken } from './desktop/bridge';

export const ACCESS_TOKEN_HEADER = 'X-Quillora-Token';
export const ACCESS_TOKEN_SESSION_KEY = 'quillora.accessToken';

// Where the tab's storage refuses the token (storage disabled), it lasts as long as the page.
let kept: string | null = null;

/** Moves a token from the page's address into the session; call once, before any request. */
export function adoptAccessTokenFromAddress(): void {
  const url = new URL(window.location.href);
  const token = url.searchParams.get('token');
  if (token === null) return;
  url.searchParams.delete('token');
  // Not left in the address bar, the history or a bookmark.
  window.history.replaceState(window.history.state, '', url.pathname + url.search + url.hash);
  if (token === '') return;
  kept = token;
  try {
    window.sessionStorage.setItem(ACCESS_TOKEN_SESSION_KEY, token);
  } catch (err) {
    console.warn('[access] the tab cannot keep the access token; a reload will need the address again', err);
  }
}

function sessionToken(): string | null {
  try {
    return window.sessionStorage.getItem(ACCESS_TOKEN_SESSION_KEY);
  } catch {
    return null;  // storage disabled: only the token adopted by this page is known
  }
}

/** The access token of this session, or null when the service was started without one. */
export function accessToken(): string | null {
  return bridgeAccessToken() ?? kept ?? sessionToken();
}

/** The header every request to `/api/` carries; empty without a token. */
export function accessTokenHeader(): Record<string, string> {
  const token = accessToken();
  return token ? { [ACCESS_TOKEN_HEADER]: token } : {};
}

/** For tests: forgets the token adopted from the address. */
export function resetAccessTokenForTest(): void {
  kept = null;
}
