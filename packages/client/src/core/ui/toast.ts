// The one transient message line of the UI. Module-level so any code (stores, hooks) can
// raise a toast without a component in reach.

export type ToastKind = 'info' | 'error';

export interface Toast {
  id: number;
  message: string;
  kind: ToastKind;
  duration: number;
}

let current: Toast | null = null;
let nextId = 1;
let hideTimer: ReturnType<typeof setTimeout> | undefined;
const listeners = new Set<() => void>();

function notify(): void {
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch {
      // One broken listener must not keep the toast from the others.
    }
  }
}

function show(message: unknown, kind: ToastKind, duration: number): void {
  const text = message == null ? '' : String(message).trim();
  if (!text) return;
  if (hideTimer !== undefined) {
    clearTimeout(hideTimer);
    hideTimer = undefined;
  }
  current = { id: nextId++, message: text, kind, duration };
  if (duration > 0) {
    hideTimer = setTimeout(() => {
      hideTimer = undefined;
      if (current) {
        current = null;
        notify();
      }
    }, duration);
  }
  notify();
}

export function showToast(message: unknown, duration = 2000): void {
  show(message, 'info', duration);
}

export function showErrorToast(message: unknown, duration = 3000): void {
  show(message, 'error', duration);
}

export function subscribeToast(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function getToast(): Toast | null {
  return current;
}
