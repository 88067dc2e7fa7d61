import { useT } from '../../core/i18n';
import { Icon } from '../../core/ui/Icon';
import { MenuBackdrop, MenuItem, MenuPanel, MenuSep, MoreButton } from '../../core/ui/Menu';
import { iconSize } from './sidebarCounts';

export interface RowMenuProps {
  open: boolean;
  onToggle: () => void;
  isFirst: boolean;
  isLast: boolean;
  deleteLabel: string;
  onClose: () => void;
  /** Swap with the neighbour above (-1) or below (1). */
  onMove: (offset: -1 | 1) => void;
  onRename: () => void;
  onDelete: () => void;
}

/** The "more" button of a chapter or paragraph row and its menu; every entry closes it first. */
export function RowMenu({ open, onToggle, isFirst, isLast, deleteLabel, onClose, onMove, onRename, onDelete }: RowMenuProps) {
  const t = useT();
  const choose = (action: () => void) => () => {
    onClose();
    action();
  };
  const size = iconSize(24);
  return (
    <span className="sidebar-row-end">
      <MoreButton className="sidebar-icon-btn hover-accent" open={open} onToggle={onToggle} iconSize={iconSize(26)} />
      {open && (
        <>
          <MenuBackdrop onClose={onClose} />
          <MenuPanel className="row-menu" onClose={onClose}>
            <MenuItem disabled={isFirst} onClick={choose(() => onMove(-1))}>
              <Icon name="up" size={size} /> {t('sidebar.moveUp')}
            </MenuItem>
            <MenuItem disabled={isLast} onClick={choose(() => onMove(1))}>
              <Icon name="down" size={size} /> {t('sidebar.moveDown')}
            </MenuItem>
            <MenuItem onClick={choose(onRename)}>
              <Icon name="edit" size={size} /> {t('sidebar.rename')}
            </MenuItem>
            <MenuSep />
            <MenuItem className="menu-item-danger" onClick={choose(onDelete)}>
              <Icon name="trash" size={size} /> {deleteLabel}
            </MenuItem>
          </MenuPanel>
        </>
      )}
    </span>
  );
}
