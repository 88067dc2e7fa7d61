import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { Textarea } from './Textarea';

let setFromOutside: (text: string) => void = () => {};
let redraw: () => void = () => {};

function Harness({ onChange }: { onChange: (text: string) => void }) {
  const [value, setValue] = useState('第一行');
  const [, setTick] = useState(0);
  setFromOutside = setValue;
  redraw = () => setTick((n) => n + 1);
  return (
    <Textarea
      value={value}
      onChange={(text) => {
        onChange(text);
        setValue(text);
      }}
    />
  );
}

const box = () => screen.getByRole('textbox') as HTMLTextAreaElement;

describe('Textarea', () => {
  it('reports typing and keeps the typed text through redraws', () => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    expect(box().value).toBe('第一行');
    fireEvent.change(box(), { target: { value: '第一行，夜' } });
    expect(onChange).toHaveBeenLastCalledWith('第一行，夜');
    act(() => redraw());
    expect(box().value).toBe('第一行，夜');
  });

  it.each([
    ['another text', '另一段'],
    ['a cleared box', ''],
  ])('shows %s set from outside, then goes on taking keys', (_name, next) => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    fireEvent.change(box(), { target: { value: '第一行，夜' } });
    act(() => setFromOutside(next));
    expect(box().value).toBe(next);
    fireEvent.change(box(), { target: { value: `${next}雨` } });
    expect(onChange).toHaveBeenLastCalledWith(`${next}雨`);
    expect(box().value).toBe(`${next}雨`);
  });
});
