// Keyboard model of a tab bar: the arrows walk the tabs, Enter or Space picks one, and
// Shift+F10 or the context-menu key opens the tab's menu as a right click does.
import type { KeyboardEvent } from 'react';
import { stepIndex } from './rovingIndex';

export type TabKeyResult = { kind: 'focus'; index: number } | { kind: 'activate' } | { kind: 'menu' } | { kind: 'none' };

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
    default:
      return { kind: 'none' };
  }
}

/**
 * The key handler for a `role="tablist"` element. Focus moves without choosing (choosing a
 * version may ask about unsaved text); `onMenu` gets the tab's index and its box, where the
 * menu opens.
 */
export function tabListKeyDown(onMenu?: (index: number, box: DOMRect) => void) {
  return (event: KeyboardEvent<HTMLElement>) => {
    const target = event.target as HTMLElement;
    // Keys on a button inside a tab (its close button) are the button's own.
    if (target.getAttribute('role') !== 'tab') return;
    const tabs = Array.from(event.currentTarget.querySelectorAll<HTMLElement>('[role="tab"]'));
    const current = tabs.indexOf(target);
    const result = tabListKey(event.key, event.shiftKey, current, tabs.length);
    if (result.kind === 'none' || (result.kind === 'menu' && !onMenu)) return;
    event.preventDefault();
    if (result.kind === 'focus') tabs[result.index]?.focus();
    else if (result.kind === 'activate') target.click();
    else onMenu?.(current, target.getBoundingClientRect());
  };
}

/** A tab is the bar's one stop for Tab when it is the chosen one (or the first, when none is). */
export function tabStop(isChosen: boolean, index: number, anyChosen: boolean): 0 | -1 {
  return isChosen || (!anyChosen && index === 0) ? 0 : -1;
}
