import { useT } from '../../core/i18n';
import { Icon } from '../../core/ui/Icon';
import { MenuBackdrop, MenuItem, MenuPanel, MenuSep } from '../../core/ui/Menu';
import { iconSize } from './sidebarCounts';

export interface RowMenuProps {
  isFirst: boolean;
  isLast: boolean;
  deleteLabel: string;
  onClose: () => void;
  onMoveUp: () => void;
  onMoveDown: () => void;
  onRename: () => void;
  onDelete: () => void;
}

/** The "more" menu of a chapter or paragraph row; every entry closes it first. */
export function RowMenu({ isFirst, isLast, deleteLabel, onClose, onMoveUp, onMoveDown, onRename, onDelete }: RowMenuProps) {
  const t = useT();
  const choose = (action: () => void) => () => {
    onClose();
    action();
  };
  const size = iconSize(24);
  return (
    <>
      <MenuBackdrop onClose={onClose} />
      <MenuPanel className="row-menu">
        <MenuItem disabled={isFirst} onClick={choose(onMoveUp)}>
          <Icon name="up" size={size} /> {t('sidebar.moveUp')}
        </MenuItem>
        <MenuItem disabled={isLast} onClick={choose(onMoveDown)}>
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
  );
}
