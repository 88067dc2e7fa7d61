import type { KeyboardEvent } from 'react';

/**
 * A key press that belongs to an input-method composition (the Enter that confirms a candidate,
 * say): it must never submit. Browsers flag it with `isComposing`; some (WebKit among them) send
 * only the key code 229 for it.
 */
export function isComposingKey(e: KeyboardEvent<Element>): boolean {
  return e.nativeEvent.isComposing || e.keyCode === 229;
}
