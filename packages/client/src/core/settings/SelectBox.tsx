import { useEffect, useId, useState, type KeyboardEvent } from 'react';
import { Icon } from '../ui/Icon';
import { cn } from '../ui/utils';

export interface SelectOption {
  value: string;
  label: string;
}

interface SelectBoxProps {
  value: string;
  options: SelectOption[];
  placeholder?: string;
  disabled?: boolean;
  onSelect: (value: string) => void;
  className?: string;
  /** The id of the visible label that names this field. */
  labelledBy?: string;
}

/**
 * A single-choice list that works from the keyboard as a native select does: Enter, Space
 * or Alt+Down opens it, the arrows move, Enter chooses, Escape closes without a change.
 */
export function SelectBox({ value, options, placeholder, disabled, onSelect, className, labelledBy }: SelectBoxProps) {
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);
  const listId = useId();
  const chosenIndex = options.findIndex((o) => o.value === value);
  const chosen = options[chosenIndex];

  const openList = () => {
    if (disabled) return;
    setActive(chosenIndex >= 0 ? chosenIndex : 0);
    setOpen(true);
  };
  const choose = (index: number) => {
    const option = options[index];
    if (option) onSelect(option.value);
    setOpen(false);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (disabled) return;
    const move = (delta: number) => setActive((i) => Math.min(options.length - 1, Math.max(0, i + delta)));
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
        setActive(options.length - 1);
        break;
      case 'Enter':
      case ' ':
        event.preventDefault();
        choose(active);
        break;
      case 'Escape':
      case 'Tab':
        if (event.key === 'Escape') {
          event.preventDefault();
          event.stopPropagation();
        }
        setOpen(false);
        break;
    }
  };

  const optionId = (index: number) => `${listId}-${index}`;
  // The focus stays on the box, so the browser does not scroll a long list to the option the
  // arrows reached; without this it moves out of sight past the list's height.
  useEffect(() => {
    if (open && active >= 0) document.getElementById(optionId(active))?.scrollIntoView?.({ block: 'nearest' });
  }, [open, active]);
  return (
    <div className={cn('sel', disabled && 'sel-disabled', className)}>
      <div
        className="sel-trigger"
        role="combobox"
        tabIndex={disabled ? -1 : 0}
        aria-expanded={open}
        aria-controls={listId}
        aria-haspopup="listbox"
        aria-labelledby={labelledBy}
        aria-activedescendant={open && active >= 0 ? optionId(active) : undefined}
        aria-disabled={disabled || undefined}
        onKeyDown={onKeyDown}
        onClick={() => (open ? setOpen(false) : openList())}
      >
        <span className={cn('sel-value', !chosen && 'sel-placeholder')}>{chosen ? chosen.label : placeholder}</span>
        <Icon name="chevronDown" size={16} color="var(--muted-fg)" />
      </div>
      {open && (
        <>
          <div className="menu-backdrop" onClick={() => setOpen(false)} />
          <div className="sel-list" role="listbox" id={listId} aria-labelledby={labelledBy}>
            {options.map((o, index) => (
              <div
                key={o.value}
                id={optionId(index)}
                className={cn('sel-option', o.value === value && 'chosen', index === active && 'sel-option-active')}
                role="option"
                aria-selected={o.value === value}
                onMouseEnter={() => setActive(index)}
                onClick={() => choose(index)}
              >
                <span className="sel-option-label">{o.label}</span>
                {o.value === value && <Icon name="✓" size={14} color="var(--accent-warm)" />}
              </div>
            ))}
          </div>
        </>
      )}
    </div>
  );
}
