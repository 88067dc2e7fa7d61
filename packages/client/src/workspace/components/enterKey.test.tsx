import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { Input } from '../../core/ui/Input';
import { Textarea } from './Textarea';

// Enter confirming an input-method candidate must not submit: browsers flag it with
// isComposing, WebKit often only with the key code 229.
const presses = [
  ['a plain Enter submits', { key: 'Enter' }, true],
  ['Enter flagged as composing does not', { key: 'Enter', isComposing: true }, false],
  ['Enter with key code 229 does not', { key: 'Enter', keyCode: 229 }, false],
  ['another key does not', { key: 'a' }, false],
] as const;

describe('Enter in single-line fields', () => {
  it.each(presses)('%s', (_name, press, submits) => {
    const onEnter = vi.fn();
    render(<Input value="林黛玉" onEnter={onEnter} />);
    fireEvent.keyDown(screen.getByRole('textbox'), press);
    expect(onEnter).toHaveBeenCalledTimes(submits ? 1 : 0);
  });
});

describe('Enter in a text box that sends on Enter', () => {
  it.each(presses)('%s', (_name, press, submits) => {
    const onEnter = vi.fn();
    render(<Textarea value="林黛玉" onChange={() => {}} onEnter={onEnter} />);
    fireEvent.keyDown(screen.getByRole('textbox'), press);
    expect(onEnter).toHaveBeenCalledTimes(submits ? 1 : 0);
  });
});
