// Keyboard and screen-reader use of the modal dialog.
import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { Dialog } from './Dialog';

function Host() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>open</button>
      <Dialog open={open} title="删除章节" onClose={() => setOpen(false)}>
        <button>first</button>
        <button>last</button>
      </Dialog>
    </>
  );
}

test('focus moves in, Tab stays inside, Escape closes and focus goes back', () => {
  render(<Host />);
  const opener = screen.getByText('open');
  opener.focus();
  fireEvent.click(opener);
  const dialog = screen.getByRole('dialog', { name: '删除章节' });
  expect(document.activeElement).toBe(screen.getByText('first'));

  // The close button in the title is first in Tab order; the last control wraps to it.
  screen.getByText('last').focus();
  fireEvent.keyDown(dialog, { key: 'Tab' });
  expect(document.activeElement).toBe(dialog.querySelector('.dialog-close'));
  fireEvent.keyDown(dialog, { key: 'Tab', shiftKey: true });
  expect(document.activeElement).toBe(screen.getByText('last'));

  fireEvent.keyDown(dialog, { key: 'Escape' });
  expect(screen.queryByRole('dialog')).toBeNull();
  expect(document.activeElement).toBe(opener);
});
