import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useT } from '../../core/i18n';
import { Button } from '../../core/ui/Button';
import { Dialog } from '../../core/ui/Dialog';
import { MenuItem, MenuPanel, MenuSep } from '../../core/ui/Menu';
import { placeInsideWindow, tabMenuCounts } from './tabMenuLayout';

export interface TabMenuState {
  x: number;
  y: number;
  index: number;
  stage: 'menu' | 'confirm';
  action: 'right' | 'others';
}

export interface TabContextMenuProps {
  state: TabMenuState | null;
  tabCount: number;
  /** What the tabs stand for, in the confirmation text ("versions", "conversations"). */
  noun: string;
  onChange: (state: TabMenuState | null) => void;
  onCloseRight: (index: number) => void;
  onCloseOthers: (index: number) => void;
  /** Entries below the close entries, for the tab at the menu's index. */
  extraItems?: (index: number) => TabMenuItem[];
}

export interface TabMenuItem {
  label: string;
  disabled?: boolean;
  onSelect: () => void;
}

/** Right-click menu of a tab bar: close the tabs to the right, or all others, after confirming. */
export function TabContextMenu({
  state,
  tabCount,
  noun,
  onChange,
  onCloseRight,
  onCloseOthers,
  extraItems,
}: TabContextMenuProps) {
  const t = useT();
  const panel = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const menuOpen = state?.stage === 'menu';

  useLayoutEffect(() => {
    if (!state || state.stage !== 'menu' || !panel.current) {
      setPosition(null);
      return;
    }
    const rect = panel.current.getBoundingClientRect();
    setPosition(
      placeInsideWindow(state.x, state.y, rect, { width: window.innerWidth, height: window.innerHeight }),
    );
  }, [state]);

  useEffect(() => {
    if (!menuOpen) return;
    // Any left click outside closes the menu; the click still reaches its target.
    const onDown = (e: MouseEvent) => {
      if (e.button !== 0 || panel.current?.contains(e.target as Node)) return;
      onChange(null);
    };
    document.addEventListener('mousedown', onDown, true);
    return () => document.removeEventListener('mousedown', onDown, true);
  }, [menuOpen, onChange]);

  if (!state) return null;
  const counts = tabMenuCounts(tabCount, state.index);
  const count = state.action === 'right' ? counts.right : counts.others;

  if (state.stage === 'confirm') {
    const close = () => onChange(null);
    return (
      <Dialog open title={t(state.action === 'right' ? 'tabMenu.closeRight' : 'tabMenu.closeOthers')} onClose={close}>
        <p className="ws-dialog-text">
          {t(state.action === 'right' ? 'tabMenu.closeRightConfirm' : 'tabMenu.closeOthersConfirm', { count, noun })}
        </p>
        <div className="ws-dialog-buttons">
          <Button variant="ghost" onClick={close}>
            {t('common.cancel')}
          </Button>
          <Button
            variant="destructive"
            onClick={() => {
              close();
              if (state.action === 'right') onCloseRight(state.index);
              else onCloseOthers(state.index);
            }}
          >
            {t('common.confirm')}
          </Button>
        </div>
      </Dialog>
    );
  }

  const entry = (action: 'right' | 'others', n: number, label: string) => (
    <MenuItem
      className="tab-menu-item"
      disabled={n <= 0}
      onClick={() => onChange({ ...state, stage: 'confirm', action })}
    >
      {label}
    </MenuItem>
  );

  // Drawn in place (fixed to the window) so it keeps the theme's colours of the page shell.
  return (
    <MenuPanel
      ref={panel}
      className="tab-menu"
      style={{ left: position?.left ?? state.x, top: position?.top ?? state.y }}
      onClose={() => onChange(null)}
      onMouseDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
      onContextMenu={(e) => e.preventDefault()}
    >
      {entry('right', counts.right, t('tabMenu.closeRight'))}
      {entry('others', counts.others, t('tabMenu.closeOthers'))}
      {extraItems && <MenuSep />}
      {extraItems?.(state.index).map((item) => (
        <MenuItem
          key={item.label}
          className="tab-menu-item"
          disabled={item.disabled}
          onClick={() => {
            onChange(null);
            item.onSelect();
          }}
        >
          {item.label}
        </MenuItem>
      ))}
    </MenuPanel>
  );
}
