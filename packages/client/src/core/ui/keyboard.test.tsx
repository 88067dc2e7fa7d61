// Menus and tab bars by keyboard: which item gets the focus, what is chosen, when it closes.
import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { MenuItem, MenuPanel, MenuRadio } from './Menu';
import { stepIndex } from './rovingIndex';
import { tabListKey, tabStop, useTabListKeys } from './tabListKeys';
import { menuKey } from './useMenuKeys';

// Four items, the third disabled.
const enabled = [true, true, false, true];

test.each([
  ['Down from the first', 'ArrowDown', 0, { kind: 'focus', index: 1 }],
  ['Down passes over a disabled item', 'ArrowDown', 1, { kind: 'focus', index: 3 }],
  ['Down from the last wraps to the first', 'ArrowDown', 3, { kind: 'focus', index: 0 }],
  ['Up from the first wraps to the last', 'ArrowUp', 0, { kind: 'focus', index: 3 }],
  ['Up passes over a disabled item', 'ArrowUp', 3, { kind: 'focus', index: 1 }],
  ['Down with nothing focused takes the first', 'ArrowDown', -1, { kind: 'focus', index: 0 }],
  ['Home', 'Home', 3, { kind: 'focus', index: 0 }],
  ['End', 'End', 0, { kind: 'focus', index: 3 }],
  ['Enter activates', 'Enter', 1, { kind: 'activate', index: 1 }],
  ['Space activates', ' ', 3, { kind: 'activate', index: 3 }],
  ['Enter on a disabled item does nothing', 'Enter', 2, { kind: 'none' }],
  ['Enter with nothing focused does nothing', 'Enter', -1, { kind: 'none' }],
  ['Escape closes and keeps the key', 'Escape', 1, { kind: 'close', keepDefault: false }],
  ['Tab closes and lets the focus move on', 'Tab', 1, { kind: 'close', keepDefault: true }],
  ['Other keys are left alone', 'a', 1, { kind: 'none' }],
])('menu: %s', (_name, key, current, expected) => {
  expect(menuKey(key, current, enabled)).toEqual(expected);
});

test('menu: with every item disabled the arrows go nowhere', () => {
  expect(menuKey('ArrowDown', -1, [false, false])).toEqual({ kind: 'none' });
  expect(stepIndex([], -1, 1)).toBe(-1);
});

test.each([
  ['Right moves on', 'ArrowRight', false, 1, { kind: 'focus', index: 2 }],
  ['Right from the last wraps', 'ArrowRight', false, 2, { kind: 'focus', index: 0 }],
  ['Left from the first wraps', 'ArrowLeft', false, 0, { kind: 'focus', index: 2 }],
  ['End', 'End', false, 0, { kind: 'focus', index: 2 }],
  ['Enter picks the tab', 'Enter', false, 1, { kind: 'activate' }],
  ['Shift+F10 opens the menu', 'F10', true, 1, { kind: 'menu' }],
  ['F10 alone is not the menu', 'F10', false, 1, { kind: 'none' }],
  ['the context-menu key opens the menu', 'ContextMenu', false, 1, { kind: 'menu' }],
  ['Delete closes the tab', 'Delete', false, 1, { kind: 'close' }],
])('tab bar: %s', (_name, key, shift, current, expected) => {
  expect(tabListKey(key, shift, current, 3)).toEqual(expected);
});

/** A button that opens a three-item menu, as the app's menus are built. */
function Harness({ onPick }: { onPick: (what: string) => void }) {
  const [open, setOpen] = useState(false);
  const close = () => setOpen(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(!open)}>
        打开
      </button>
      {open && (
        <MenuPanel onClose={close}>
          <MenuItem onClick={() => { close(); onPick('rename'); }}>重命名</MenuItem>
          <MenuItem disabled onClick={() => onPick('disabled')}>
            上移
          </MenuItem>
          <MenuRadio checked={false} onClick={() => onPick('radio')}>
            夜间
          </MenuRadio>
        </MenuPanel>
      )}
      <input aria-label="后面" />
    </>
  );
}

function openMenu() {
  const onPick = vi.fn();
  render(<Harness onPick={onPick} />);
  const trigger = screen.getByRole('button', { name: '打开' });
  trigger.focus();
  fireEvent.click(trigger);
  return { onPick, trigger, menu: screen.getByRole('menu') };
}

test('opening focuses the first item, which alone is in the tab order', () => {
  openMenu();
  const items = [screen.getByRole('menuitem', { name: '重命名' }), screen.getByRole('menuitem', { name: '上移' }), screen.getByRole('menuitemradio')];
  expect(document.activeElement).toBe(items[0]);
  expect(items.map((i) => i.tabIndex)).toEqual([0, -1, -1]);
});

test('the arrows pass over a disabled item and Space activates a radio row in place', () => {
  const { onPick, menu } = openMenu();
  fireEvent.keyDown(menu, { key: 'ArrowDown' });
  const radio = screen.getByRole('menuitemradio');
  expect(document.activeElement).toBe(radio);
  expect(radio.tabIndex).toBe(0);
  fireEvent.keyDown(menu, { key: ' ' });
  expect(onPick).toHaveBeenCalledWith('radio');
  expect(screen.getByRole('menu')).toBeTruthy();
});

test.each([
  ['Escape', { key: 'Escape' }, null],
  ['Enter on an item', { key: 'Enter' }, 'rename'],
])('%s closes the menu and gives the focus back to the button', (_name, key, picked) => {
  const { onPick, trigger, menu } = openMenu();
  fireEvent.keyDown(menu, key);
  expect(screen.queryByRole('menu')).toBeNull();
  expect(document.activeElement).toBe(trigger);
  if (picked) expect(onPick).toHaveBeenCalledWith(picked);
  else expect(onPick).not.toHaveBeenCalled();
});

test('closing after the focus has left the menu leaves the focus where it went', () => {
  const { trigger } = openMenu();
  const after = screen.getByRole('textbox', { name: '后面' });
  after.focus();
  fireEvent.click(trigger);
  expect(screen.queryByRole('menu')).toBeNull();
  expect(document.activeElement).toBe(after);
});

test('Escape in a menu does not reach a dialog around it', () => {
  const outer = vi.fn();
  render(
    <div onKeyDown={outer}>
      <MenuPanel onClose={() => {}}>
        <MenuItem>一</MenuItem>
      </MenuPanel>
    </div>,
  );
  fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' });
  expect(outer).not.toHaveBeenCalled();
});

/** A bar of tabs whose Delete key removes a tab, as the conversation tabs do. */
function TabBar({ onMenu }: { onMenu: (index: number) => void }) {
  const [tabs, setTabs] = useState(['一', '二', '三']);
  const [chosen, setChosen] = useState('一');
  const keys = useTabListKeys({ onMenu, onClose: (i) => setTabs((all) => all.filter((_, j) => j !== i)) }, tabs);
  return (
    <div role="tablist" ref={keys.ref} onKeyDown={keys.onKeyDown}>
      {tabs.map((name, i) => (
        <div key={name} role="tab" aria-selected={name === chosen} tabIndex={tabStop(name === chosen, i, tabs.includes(chosen))} onClick={() => setChosen(name)}>
          {name}
        </div>
      ))}
    </div>
  );
}

test('tab bar: the arrows move the focus only, Enter chooses, Shift+F10 asks for the menu', () => {
  const onMenu = vi.fn();
  render(<TabBar onMenu={onMenu} />);
  const [first, second] = screen.getAllByRole('tab');
  expect([first.tabIndex, second.tabIndex]).toEqual([0, -1]);
  first.focus();
  fireEvent.keyDown(first, { key: 'ArrowRight' });
  expect(document.activeElement).toBe(second);
  expect(second.getAttribute('aria-selected')).toBe('false');
  fireEvent.keyDown(second, { key: 'F10', shiftKey: true });
  expect(onMenu).toHaveBeenCalledWith(1, expect.anything());
  fireEvent.keyDown(second, { key: 'Enter' });
  expect(second.getAttribute('aria-selected')).toBe('true');
});

test('tab bar: closing the focused tab by Delete puts the focus on the chosen tab, not the page', () => {
  render(<TabBar onMenu={() => {}} />);
  const third = screen.getByRole('tab', { name: '三' });
  third.focus();
  fireEvent.keyDown(third, { key: 'Delete' });
  expect(screen.queryByRole('tab', { name: '三' })).toBeNull();
  expect(document.activeElement).toBe(screen.getByRole('tab', { name: '一' }));
});
