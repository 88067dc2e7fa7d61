import { useEffect, useState } from 'react';

/**
 * `on`, but turning true only in a task after the one that turned it true (false follows at
 * once). A part of the page drawn behind it gets a task of its own instead of lengthening the
 * one that drew the rest, so the page can take input and paint between the two.
 */
export function useAfterThisTask(on: boolean): boolean {
  const [later, setLater] = useState(false);
  useEffect(() => {
    // Off resets it, so the next time it is turned on waits for a task of its own again.
    if (!on) {
      setLater(false);
      return;
    }
    const timer = setTimeout(() => setLater(true), 0);
    return () => clearTimeout(timer);
  }, [on]);
  return on && later;
}
