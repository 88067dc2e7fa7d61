import { useLayoutEffect, useRef, type CSSProperties } from 'react';
import { isComposingKey } from '../../core/ui/composition';
import { cn } from '../../core/ui/utils';

export interface TextareaProps {
  value: string;
  placeholder?: string;
  disabled?: boolean;
  /** Shown and selectable, but takes no typing. */
  readOnly?: boolean;
  /** Grow with the text instead of filling a fixed height. */
  autoHeight?: boolean;
  /** In characters (UTF-16 code units, as the web view counts them). */
  maxLength?: number;
  onChange: (text: string) => void;
  /** When given, Enter sends instead of breaking the line; Shift+Enter still breaks it. */
  onEnter?: () => void;
  className?: string;
  style?: CSSProperties;
}

export function Textarea({
  value,
  placeholder,
  disabled,
  readOnly,
  autoHeight,
  maxLength = 200000,
  onChange,
  onEnter,
  className,
  style,
}: TextareaProps) {
  const ref = useRef<HTMLTextAreaElement>(null);

  // The box keeps its own text and reports every change; `value` is written into it only when
  // it changes from outside (another paragraph, a version, a sent question). React's controlled
  // textarea would also rewrite the element's default text on every key, which costs over a
  // millisecond per key in a paragraph of 100000 characters. Typing updates `value` in the same
  // event, so a render never carries text older than the box holds.
  useLayoutEffect(() => {
    const el = ref.current;
    if (el && el.value !== value) el.value = value;
  }, [value]);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!autoHeight || !el) return;
    el.style.height = 'auto';
    el.style.height = `${el.scrollHeight}px`;
  }, [autoHeight, value]);

  return (
    <textarea
      ref={ref}
      className={cn('ws-textarea', className)}
      style={style}
      placeholder={placeholder}
      disabled={disabled}
      readOnly={readOnly}
      maxLength={maxLength}
      onChange={(e) => onChange(e.target.value)}
      onKeyDown={(e) => {
        if (!onEnter || e.key !== 'Enter' || e.shiftKey || isComposingKey(e)) return;
        e.preventDefault();
        onEnter();
      }}
    />
  );
}
