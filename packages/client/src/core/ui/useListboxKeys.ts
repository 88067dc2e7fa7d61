// Keyboard model of a single-choice drop-down list, as a native select has it: Enter, Space or
// the arrows open it, the arrows, Home and End move, Enter or Space chooses, Escape closes
// without a change and Tab closes it on the way out. The focus stays on the box; the list
// shows the option the keys reached (aria-activedescendant).
import { useEffect, useId, useState, type KeyboardEvent } from 'react';

export function useListboxKeys({
  count,
  chosenIndex,
  disabled,
  onChoose,
}: {
  count: number;
  chosenIndex: number;
  disabled?: boolean;
  onChoose: (index: number) => void;
}) {
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);
  const listId = useId();
  const optionId = (index: number) => `${listId}-${index}`;

  const openList = () => {
    if (disabled) return;
    setActive(chosenIndex >= 0 ? chosenIndex : 0);
    setOpen(true);
  };
  const choose = (index: number) => {
    if (index >= 0 && index < count) onChoose(index);
    setOpen(false);
  };
  const toggle = () => (open ? setOpen(false) : openList());

  // The browser scrolls only to the focused element, which is the box: without this the
  // option the arrows reached moves out of sight in a list taller than its panel.
  useEffect(() => {
    if (open && active >= 0) document.getElementById(optionId(active))?.scrollIntoView?.({ block: 'nearest' });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, active]);

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (disabled) return;
    const move = (delta: number) => setActive((i) => Math.min(count - 1, Math.max(0, i + delta)));
    if (!open) {
      if (event.key === 'Enter' || event.key === ' ' || event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        openList();
      }
      return;
    }
    switch (event.key) {
      case 'ArrowDown':
        event.preventDefault();
        move(1);
        break;
      case 'ArrowUp':
        event.preventDefault();
        move(-1);
        break;
      case 'Home':
        event.preventDefault();
        setActive(0);
        break;
      case 'End':
        event.preventDefault();
        setActive(count - 1);
        break;
      case 'Enter':
      case ' ':
        event.preventDefault();
        choose(active);
        break;
      case 'Escape':
        event.preventDefault();
        event.stopPropagation();
        setOpen(false);
        break;
      case 'Tab':
        setOpen(false);
        break;
    }
  };

  /** Props of the box that holds the focus. */
  const boxProps = {
    role: 'combobox' as const,
    tabIndex: disabled ? -1 : 0,
    'aria-expanded': open,
    'aria-controls': listId,
    'aria-haspopup': 'listbox' as const,
    'aria-activedescendant': open && active >= 0 ? optionId(active) : undefined,
    'aria-disabled': disabled || undefined,
    onKeyDown,
    onClick: toggle,
  };

  return { open, active, setActive, close: () => setOpen(false), choose, listId, optionId, boxProps };
}
