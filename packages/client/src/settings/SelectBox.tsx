import { Icon } from '../core/ui/Icon';
import { useListboxKeys } from '../core/ui/useListboxKeys';
import { cn } from '../core/ui/utils';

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

/** A single-choice list that works from the keyboard as a native select does. */
export function SelectBox({ value, options, placeholder, disabled, onSelect, className, labelledBy }: SelectBoxProps) {
  const chosenIndex = options.findIndex((o) => o.value === value);
  const chosen = options[chosenIndex];
  const list = useListboxKeys({
    count: options.length,
    chosenIndex,
    disabled,
    onChoose: (index) => onSelect(options[index].value),
  });

  return (
    <div className={cn('sel', disabled && 'sel-disabled', className)}>
      <div className="sel-trigger" aria-labelledby={labelledBy} {...list.boxProps}>
        <span className={cn('sel-value', !chosen && 'sel-placeholder')}>{chosen ? chosen.label : placeholder}</span>
        <Icon name="chevronDown" size={16} color="var(--muted-fg)" />
      </div>
      {list.open && (
        <>
          <div className="menu-backdrop" onClick={list.close} />
          <div className="sel-list" role="listbox" id={list.listId} aria-labelledby={labelledBy}>
            {options.map((o, index) => (
              <div
                key={o.value}
                id={list.optionId(index)}
                className={cn('sel-option', o.value === value && 'chosen', index === list.active && 'sel-option-active')}
                role="option"
                aria-selected={o.value === value}
                onMouseEnter={() => list.setActive(index)}
                onClick={() => list.choose(index)}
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
