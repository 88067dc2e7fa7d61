import { useEffect, useRef } from 'react';
import { isComposingKey } from './composition';
import { cn } from './utils';

interface InputProps {
  value: string;
  placeholder?: string;
  type?: 'text' | 'password';
  disabled?: boolean;
  onChange?: (value: string) => void;
  onEnter?: () => void;
  onBlur?: (value: string) => void;
  className?: string;
  focus?: boolean;
  name?: string;
  /** Lets a <label htmlFor> name the field. */
  id?: string;
  /** Names the field when no visible label does. */
  ariaLabel?: string;
}

export function Input({ value, placeholder, type = 'text', disabled, onChange, onEnter, onBlur, className, focus, name, id, ariaLabel }: InputProps) {
  const ref = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!focus) return;
    // After the current render, so a field that just appeared can take the focus.
    const timer = setTimeout(() => {
      const el = ref.current;
      if (el && document.activeElement !== el) el.focus();
    }, 0);
    return () => clearTimeout(timer);
  }, [focus]);

  return (
    <div className={cn('input', disabled && 'input-disabled', className)}>
      <input
        ref={ref}
        id={id}
        aria-label={ariaLabel}
        name={name}
        type={type}
        value={value}
        placeholder={placeholder}
        disabled={disabled}
        autoComplete={type === 'password' ? 'new-password' : 'off'}
        onChange={(e) => onChange?.(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && !isComposingKey(e)) onEnter?.();
        }}
        onBlur={(e) => onBlur?.(e.target.value)}
      />
    </div>
  );
}
