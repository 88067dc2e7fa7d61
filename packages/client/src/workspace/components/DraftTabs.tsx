import { useMemo, useState } from 'react';
import { useT } from '../../core/i18n';
import { Button } from '../../core/ui/Button';
import { Dialog } from '../../core/ui/Dialog';
import { Icon } from '../../core/ui/Icon';
import { tabStop, useTabListKeys } from '../../core/ui/tabListKeys';
import { cn, formatDateTime } from '../../core/ui/utils';
import type { Version } from '../types';
import { openCompare } from '../compare/compareStore';
import { TabContextMenu, type TabMenuState } from './TabContextMenu';

export interface DraftTabsProps {
  drafts: Version[];
  currentDraftId: string;
  hasMore: boolean;
  onSelect: (version: Version) => void;
  onDelete: (versionId: string) => void;
  onDeleteMany: (versionIds: string[]) => void;
  onExpand: () => void;
}

/** Newest first; time stamps sort as text because the service writes them as ISO 8601 UTC. */
export function sortNewestFirst(drafts: Version[]): Version[] {
  return [...drafts].sort((a, b) => (a.timeCreated < b.timeCreated ? 1 : a.timeCreated > b.timeCreated ? -1 : 0));
}

/** The version history of the shown paragraph or attachment, one tab per version. */
export function DraftTabs({ drafts, currentDraftId, hasMore, onSelect, onDelete, onDeleteMany, onExpand }: DraftTabsProps) {
  const t = useT();
  const sorted = useMemo(() => sortNewestFirst(drafts), [drafts]);
  const [confirmDelete, setConfirmDelete] = useState<string | null>(null);
  const [menu, setMenu] = useState<TabMenuState | null>(null);
  // The tabs as they were when the menu opened: a save or a list reply may reorder the bar
  // before the user confirms, and the confirmation must delete the versions it named.
  const [menuTabs, setMenuTabs] = useState<string[]>([]);

  const stillHeld = (ids: string[]) => ids.filter((id) => sorted.some((v) => v.id === id));
  const openMenu = (index: number, x: number, y: number) => {
    setMenuTabs(sorted.map((v) => v.id));
    setMenu({ x, y, index, stage: 'menu', action: 'right' });
  };
  // The "more" tab at the end has neither a menu nor a close mark.
  const tabKeys = useTabListKeys({
    onMenu: (index, box) => {
      if (index < sorted.length) openMenu(index, box.left, box.bottom);
    },
    onClose: (index) => {
      if (index < sorted.length) setConfirmDelete(sorted[index].id);
    },
  }, sorted);
  const anyChosen = sorted.some((v) => v.id === currentDraftId);

  if (sorted.length === 0) {
    return <div className="draft-tabs-empty">{t('drafts.noHistory')}</div>;
  }

  return (
    <>
      <div className="draft-tabs" role="tablist" ref={tabKeys.ref} onKeyDown={tabKeys.onKeyDown}>
        {sorted.map((version, index) => (
          <div
            key={version.id}
            role="tab"
            tabIndex={tabStop(version.id === currentDraftId, index, anyChosen)}
            aria-keyshortcuts="Delete Shift+F10"
            aria-selected={version.id === currentDraftId}
            data-draft-id={version.id}
            className={cn('ws-tab', version.id === currentDraftId && 'ws-tab-active')}
            onClick={() => onSelect(version)}
            onContextMenu={(e) => {
              e.preventDefault();
              openMenu(index, e.clientX, e.clientY);
            }}
          >
            <span>{formatDateTime(version.timeCreated)}</span>
            <span
              className="ws-tab-close"
              aria-hidden="true"
              title={t('common.delete')}
              onClick={(e) => {
                e.stopPropagation();
                setConfirmDelete(version.id);
              }}
            >
              <Icon name="close" size={14} />
            </span>
          </div>
        ))}
        {hasMore && (
          <div className="ws-tab ws-tab-more" role="tab" tabIndex={-1} aria-label={t('drafts.showMore')} onClick={onExpand} onContextMenu={(e) => e.preventDefault()}>
            …
          </div>
        )}
      </div>

      <Dialog open={confirmDelete !== null} title={t('drafts.deleteTitle')} onClose={() => setConfirmDelete(null)}>
        <p className="ws-dialog-text">{t('drafts.deleteConfirm')}</p>
        <div className="ws-dialog-buttons">
          <Button variant="ghost" onClick={() => setConfirmDelete(null)}>
            {t('common.cancel')}
          </Button>
          <Button
            variant="destructive"
            onClick={() => {
              const id = confirmDelete;
              setConfirmDelete(null);
              if (id) onDelete(id);
            }}
          >
            {t('common.delete')}
          </Button>
        </div>
      </Dialog>

      <TabContextMenu
        state={menu}
        tabCount={menuTabs.length}
        noun={t('tabMenu.nounDraft')}
        onChange={setMenu}
        onCloseRight={(index) => onDeleteMany(stillHeld(menuTabs.slice(index + 1)))}
        onCloseOthers={(index) => onDeleteMany(stillHeld(menuTabs.filter((_, i) => i !== index)))}
        extraItems={(index) => [
          {
            label: t('compare.withCurrent'),
            disabled: !currentDraftId || menuTabs[index] === currentDraftId,
            onSelect: () => openCompare(menuTabs[index], currentDraftId),
          },
          { label: t('compare.pick'), disabled: sorted.length < 2, onSelect: () => openCompare(menuTabs[index]) },
        ]}
      />
    </>
  );
}
