import { useState } from 'react';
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
}

export function SelectBox({ value, options, placeholder, disabled, onSelect, className }: SelectBoxProps) {
  const [open, setOpen] = useState(false);
  const chosen = options.find((o) => o.value === value);
  return (
    <div className={cn('sel', disabled && 'sel-disabled', className)}>
      <div
        className="sel-trigger"
        role="combobox"
        aria-expanded={open}
        aria-disabled={disabled || undefined}
        onClick={() => {
          if (!disabled) setOpen(!open);
        }}
      >
        <span className={cn('sel-value', !chosen && 'sel-placeholder')}>{chosen ? chosen.label : placeholder}</span>
        <Icon name="chevronDown" size={16} color="var(--muted-fg)" />
      </div>
      {open && (
        <>
          <div className="menu-backdrop" onClick={() => setOpen(false)} />
          <div className="sel-list" role="listbox">
            {options.map((o) => (
              <div
                key={o.value}
                className={cn('sel-option', o.value === value && 'chosen')}
                role="option"
                aria-selected={o.value === value}
                onClick={() => {
                  onSelect(o.value);
                  setOpen(false);
                }}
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
