import { useCallback, useEffect, useRef, type RefObject } from 'react';

/** Within this many pixels of the bottom the list counts as read to the end. */
export const BOTTOM_SLACK_PX = 10;

function scrollParent(el: HTMLElement | null): HTMLElement | null {
  for (let node = el?.parentElement ?? null; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return node;
  }
  return null;
}

/**
 * Keeps the message list at its bottom while text arrives, until the user scrolls away from
 * it; scrolling back to the bottom resumes following.
 */
export function useStickToBottom(endRef: RefObject<HTMLElement | null>) {
  const stick = useRef(true);
  const box = useRef<HTMLElement | null>(null);

  useEffect(() => {
    let detach = () => {};
    const attach = () => {
      const el = scrollParent(endRef.current);
      if (!el) return false;
      box.current = el;
      // Only a scroll that follows the user's own gesture decides; our own scrolling does not.
      let userGesture = false;
      const mark = () => {
        userGesture = true;
      };
      const onScroll = () => {
        if (!userGesture) return;
        userGesture = false;
        stick.current = el.scrollHeight - el.scrollTop - el.clientHeight <= BOTTOM_SLACK_PX;
      };
      const gestures = ['wheel', 'touchmove', 'pointerdown'] as const;
      for (const name of gestures) el.addEventListener(name, mark, { passive: true });
      el.addEventListener('scroll', onScroll, { passive: true });
      detach = () => {
        for (const name of gestures) el.removeEventListener(name, mark);
        el.removeEventListener('scroll', onScroll);
      };
      return true;
    };
    // The box may not be laid out yet when the panel is first drawn.
    const timer = attach() ? undefined : setTimeout(attach, 300);
    return () => {
      clearTimeout(timer);
      detach();
    };
  }, [endRef]);

  const follow = useCallback(() => {
    const el = box.current;
    if (el && stick.current) el.scrollTop = el.scrollHeight;
  }, []);

  return { stick, follow };
}
