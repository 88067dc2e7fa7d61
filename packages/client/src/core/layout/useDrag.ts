import { useCallback, useEffect, useRef, useState } from 'react';

export interface DragMoves {
  /** Each pointer move, with the distance from the press along x. */
  onMove: (event: MouseEvent, dx: number) => void;
  onEnd?: () => void;
}

/**
 * Follows one mouse drag from a press until release. The listeners live on the document so a
 * fast move off the handle keeps the drag, and they go when the component does.
 */
export function useDrag(): { dragging: boolean; start: (press: { clientX: number; preventDefault(): void }, moves: DragMoves) => void } {
  const [dragging, setDragging] = useState(false);
  const stop = useRef<(() => void) | null>(null);

  useEffect(() => () => stop.current?.(), []);

  const start = useCallback((press: { clientX: number; preventDefault(): void }, moves: DragMoves) => {
    press.preventDefault();
    stop.current?.();
    const startX = press.clientX;
    const onMove = (e: MouseEvent) => moves.onMove(e, e.clientX - startX);
    const onUp = () => {
      stop.current?.();
      moves.onEnd?.();
    };
    stop.current = () => {
      stop.current = null;
      setDragging(false);
      document.removeEventListener('mousemove', onMove);
      document.removeEventListener('mouseup', onUp);
    };
    setDragging(true);
    document.addEventListener('mousemove', onMove);
    document.addEventListener('mouseup', onUp);
  }, []);

  return { dragging, start };
}
