// The one place that knows about the desktop shell's script bridge. The shell defines
// window.__QUILLORA_BRIDGE__ before the page runs; in an ordinary browser it is absent and
// every call here is skipped.

export interface QuilloraBridge {
  invoke(command: string, args: object): Promise<unknown>;
  /** This start's access token, which the service asks of every action (see accessToken.ts). */
  accessToken?: string;
}

declare global {
  interface Window {
    __QUILLORA_BRIDGE__?: QuilloraBridge;
  }
}

export function hasBridge(): boolean {
  return typeof window !== 'undefined' && typeof window.__QUILLORA_BRIDGE__?.invoke === 'function';
}

/** The access token the shell handed over, or null outside the shell. */
export function bridgeAccessToken(): string | null {
  if (typeof window === 'undefined') return null;
  const token = window.__QUILLORA_BRIDGE__?.accessToken;
  return typeof token === 'string' && token !== '' ? token : null;
}

/** Sends a command to the shell; resolves to null without a bridge. */
export async function invoke<T = unknown>(command: string, args: object): Promise<T | null> {
  if (!hasBridge()) return null;
  return (await window.__QUILLORA_BRIDGE__!.invoke(command, args)) as T;
}

export async function setTitle(title: string): Promise<void> {
  await invoke('window.setTitle', { label: 'main', title });
}

/** The page's answer to the shell's close request (see closeRequest.ts). */
export type CloseAnswer = 'close' | 'wait' | 'stay';

export async function answerClose(action: CloseAnswer): Promise<void> {
  await invoke('window.answerClose', { action });
}

/** Tells the shell whether the page holds typed text that is not saved yet. */
export async function setUnsaved(unsaved: boolean): Promise<void> {
  await invoke('window.setUnsaved', { unsaved });
}
