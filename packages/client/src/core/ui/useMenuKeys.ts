// Keyboard model of a drop-down or context menu, shared by every menu of the app.
import { useLayoutEffect, useRef, type KeyboardEvent } from 'react';
import { stepIndex } from './rovingIndex';

export type MenuKeyResult =
  | { kind: 'focus'; index: number }
  | { kind: 'activate'; index: number }
  | { kind: 'close'; keepDefault: boolean }
  | { kind: 'none' };

/**
 * What a key does in a menu whose items are `enabled[i]`, with `current` focused (-1: none).
 * Disabled items are passed over by the arrows and never activated.
 */
export function menuKey(key: string, current: number, enabled: readonly boolean[]): MenuKeyResult {
  const focus = (index: number): MenuKeyResult => (index < 0 ? { kind: 'none' } : { kind: 'focus', index });
  switch (key) {
    case 'ArrowDown':
      return focus(stepIndex(enabled, current, 1));
    case 'ArrowUp':
      return focus(stepIndex(enabled, current, -1));
    case 'Home':
      return focus(stepIndex(enabled, -1, 1));
    case 'End':
      return focus(stepIndex(enabled, enabled.length, -1));
    case 'Enter':
    case ' ':
      return enabled[current] ? { kind: 'activate', index: current } : { kind: 'none' };
    case 'Escape':
      return { kind: 'close', keepDefault: false };
    case 'Tab':
      // Tab leaves the menu for the next control, as it would from the button that opened it.
      return { kind: 'close', keepDefault: true };
    default:
      return { kind: 'none' };
  }
}

const ITEMS = '[role="menuitem"], [role="menuitemradio"], [role="menuitemcheckbox"]';

function itemsOf(panel: HTMLElement): HTMLElement[] {
  return Array.from(panel.querySelectorAll<HTMLElement>(ITEMS));
}

/** Roving tabindex: the focused item is the menu's one tab stop. */
function focusItem(items: HTMLElement[], index: number) {
  items.forEach((item, i) => (item.tabIndex = i === index ? 0 : -1));
  items[index]?.focus({ preventScroll: true });
}

/**
 * Put on the element that holds the items while the menu is open. On mount it focuses the first
 * enabled item; when the menu goes away with the focus still in it (Escape, Tab, an item chosen,
 * a click outside), the focus goes back to where it was before: the button or tab that opened it.
 * It runs as a layout effect so that a dialog or an input opened by the chosen item, which
 * takes the focus later in the same commit, keeps it.
 */
export function useMenuKeys<T extends HTMLElement = HTMLDivElement>(onClose: () => void) {
  const ref = useRef<T>(null);
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useLayoutEffect(() => {
    const panel = ref.current;
    const before = document.activeElement as HTMLElement | null;
    if (panel) {
      const items = itemsOf(panel);
      focusItem(items, stepIndex(items.map(isEnabled), -1, 1));
    }
    return () => {
      const now = document.activeElement;
      const focusWasInMenu = !now || now === document.body || (panel?.contains(now) ?? false);
      if (focusWasInMenu && before && before !== document.body && before.isConnected) {
        before.focus({ preventScroll: true });
      }
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    const panel = ref.current;
    if (!panel) return;
    const items = itemsOf(panel);
    const current = items.findIndex((item) => item === document.activeElement);
    const result = menuKey(event.key, current, items.map(isEnabled));
    if (result.kind === 'none') return;
    if (!(result.kind === 'close' && result.keepDefault)) event.preventDefault();
    // The menu handles its keys: a dialog or page shortcut around it must not see them too.
    event.stopPropagation();
    if (result.kind === 'focus') focusItem(items, result.index);
    else if (result.kind === 'activate') items[result.index].click();
    else onCloseRef.current();
  };

  return { ref, onKeyDown };
}

function isEnabled(item: HTMLElement) {
  return item.getAttribute('aria-disabled') !== 'true';
}
