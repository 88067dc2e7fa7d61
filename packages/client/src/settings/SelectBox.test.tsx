// The picker works from the keyboard as a native select does.
import { fireEvent, render, screen } from '@testing-library/react';
import { SelectBox } from './SelectBox';

const options = [
  { value: 'a', label: 'DeepSeek' },
  { value: 'b', label: 'Groq' },
  { value: 'c', label: 'OpenAI' },
];

test.each([
  ['Down twice then Enter chooses the third', ['Enter', 'ArrowDown', 'ArrowDown', 'Enter'], 'c'],
  ['End then Up then Space chooses the second', ['ArrowDown', 'End', 'ArrowUp', ' '], 'b'],
  ['Escape closes without a choice', ['Enter', 'ArrowDown', 'Escape'], null],
])('%s', (_name, keys, expected) => {
  const onSelect = vi.fn();
  render(
    <>
      <span id="lbl">服务商</span>
      <SelectBox value="a" options={options} onSelect={onSelect} labelledBy="lbl" />
    </>,
  );
  const box = screen.getByRole('combobox', { name: '服务商' });
  expect(box.tabIndex).toBe(0);
  for (const key of keys) fireEvent.keyDown(box, { key });
  if (expected) expect(onSelect).toHaveBeenCalledWith(expected);
  else expect(onSelect).not.toHaveBeenCalled();
  expect(screen.queryByRole('listbox')).toBeNull();
});
