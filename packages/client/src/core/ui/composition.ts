import type { KeyboardEvent as ReactKeyboardEvent } from 'react';

/**
 * A key press that belongs to an input-method composition (the Enter that confirms a candidate,
 * the Escape that drops them, say): it must never submit, clear or close. Browsers flag it with
 * `isComposing`; some (WebKit among them) send only the key code 229 for it.
 */
export function isComposingKey(e: ReactKeyboardEvent<Element> | KeyboardEvent): boolean {
  const native = 'nativeEvent' in e ? e.nativeEvent : e;
  return native.isComposing || native.keyCode === 229;
}
