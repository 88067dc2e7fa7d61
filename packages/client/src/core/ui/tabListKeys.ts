// Keyboard model of a tab bar: the arrows walk the tabs, Enter or Space picks one, Delete
// closes it, and Shift+F10 or the context-menu key opens the tab's menu as a right click does.
import { useEffect, useRef, type KeyboardEvent } from 'react';
import { stepIndex } from './rovingIndex';

export type TabKeyResult =
  | { kind: 'focus'; index: number }
  | { kind: 'activate' }
  | { kind: 'menu' }
  | { kind: 'close' }
  | { kind: 'none' };

export function tabListKey(key: string, shiftKey: boolean, current: number, count: number): TabKeyResult {
  const all = Array.from({ length: count }, () => true);
  switch (key) {
    case 'ArrowRight':
      return { kind: 'focus', index: stepIndex(all, current, 1) };
    case 'ArrowLeft':
      return { kind: 'focus', index: stepIndex(all, current, -1) };
    case 'Home':
      return { kind: 'focus', index: 0 };
    case 'End':
      return { kind: 'focus', index: count - 1 };
    case 'Enter':
    case ' ':
      return { kind: 'activate' };
    case 'F10':
      return shiftKey ? { kind: 'menu' } : { kind: 'none' };
    case 'ContextMenu':
      return { kind: 'menu' };
    case 'Delete':
      return { kind: 'close' };
    default:
      return { kind: 'none' };
  }
}

export interface TabListActions {
  /** The tab's index and its box, where the menu opens. */
  onMenu?: (index: number, box: DOMRect) => void;
  onClose?: (index: number) => void;
}

/**
 * The tab bar's ref and key handler. Focus moves without choosing (choosing a version may ask
 * about unsaved text). A tab's close mark is for the pointer only: a tab's content is not a
 * control of its own, so Delete stands in for it. When the tab closed by Delete goes away with
 * the focus on it, the focus goes to the bar's stop instead of falling to the page; `tabs`
 * changes whenever the bar's tabs do.
 */
export function useTabListKeys({ onMenu, onClose }: TabListActions, tabs: unknown) {
  const ref = useRef<HTMLDivElement>(null);
  const closedByKey = useRef(false);

  useEffect(() => {
    if (!closedByKey.current) return;
    closedByKey.current = false;
    const lost = !document.activeElement || document.activeElement === document.body;
    if (lost) ref.current?.querySelector<HTMLElement>('[role="tab"][tabindex="0"]')?.focus();
  }, [tabs]);

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    const target = event.target as HTMLElement;
    if (target.getAttribute('role') !== 'tab') return;
    const all = Array.from(event.currentTarget.querySelectorAll<HTMLElement>('[role="tab"]'));
    const current = all.indexOf(target);
    const result = tabListKey(event.key, event.shiftKey, current, all.length);
    if (result.kind === 'none' || (result.kind === 'menu' && !onMenu) || (result.kind === 'close' && !onClose)) return;
    event.preventDefault();
    if (result.kind === 'focus') all[result.index]?.focus();
    else if (result.kind === 'activate') target.click();
    else if (result.kind === 'menu') onMenu?.(current, target.getBoundingClientRect());
    else {
      closedByKey.current = true;
      onClose?.(current);
    }
  };

  return { ref, onKeyDown };
}

/** A tab is the bar's one stop for Tab when it is the chosen one (or the first, when none is). */
export function tabStop(isChosen: boolean, index: number, anyChosen: boolean): 0 | -1 {
  return isChosen || (!anyChosen && index === 0) ? 0 : -1;
}
