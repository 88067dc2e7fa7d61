// The template picker is the first control of a new work: it must work without a mouse.
import { fireEvent, render, screen } from '@testing-library/react';
import type { Template } from '../../workspace/types';
import { TemplatePicker } from './TemplatePicker';

const templates = [
  { id: 'novel', name: '长篇小说', desc: '', attachments: [] },
  { id: 'short', name: '短篇', desc: '', attachments: [] },
] as unknown as Template[];

test('reached by Tab, opened by Enter, the arrows move and Enter chooses; Escape changes nothing', () => {
  const onChoose = vi.fn();
  render(<TemplatePicker templates={templates} chosenId="" onChoose={onChoose} />);
  const box = screen.getByRole('combobox', { name: '选择模板' });
  expect(box.tabIndex).toBe(0);
  fireEvent.keyDown(box, { key: 'Enter' });
  fireEvent.keyDown(box, { key: 'Escape' });
  expect(screen.queryByRole('listbox')).toBeNull();
  fireEvent.keyDown(box, { key: 'Enter' });
  expect(box.getAttribute('aria-activedescendant')).toBe(screen.getByRole('option', { name: '长篇小说' }).id);
  fireEvent.keyDown(box, { key: 'ArrowDown' });
  fireEvent.keyDown(box, { key: 'Enter' });
  expect(onChoose).toHaveBeenCalledExactlyOnceWith('short');
  expect(screen.queryByRole('listbox')).toBeNull();
});
