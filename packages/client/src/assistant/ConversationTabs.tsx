import { useState } from 'react';
import { useT } from '../core/i18n';
import { Icon } from '../core/ui/Icon';
import { tabStop, useTabListKeys } from '../core/ui/tabListKeys';
import { cn, formatDateTime } from '../core/ui/utils';
import { TabContextMenu, type TabMenuState } from '../workspace/components/TabContextMenu';
import type { Conversation } from './types';

export interface ConversationTabsProps {
  conversations: Conversation[];
  activeId: string | null;
  onSelect: (convId: string) => void;
  /** Deletes at once, without asking: a conversation is cheap to start again. */
  onDelete: (convId: string) => void;
}

export function ConversationTabs({ conversations, activeId, onSelect, onDelete }: ConversationTabsProps) {
  const t = useT();
  const [menu, setMenu] = useState<TabMenuState | null>(null);
  const deleteAll = (ids: string[]) => ids.forEach(onDelete);
  const openMenu = (index: number, x: number, y: number) => setMenu({ x, y, index, stage: 'menu', action: 'right' });
  const tabKeys = useTabListKeys({
    onMenu: (index, box) => openMenu(index, box.left, box.bottom),
    onClose: (index) => onDelete(conversations[index].id),
  }, conversations);
  const anyChosen = conversations.some((c) => c.id === activeId);

  return (
    <>
      <div className="draft-tabs ai-tabs" role="tablist" ref={tabKeys.ref} onKeyDown={tabKeys.onKeyDown}>
        {conversations.map((conv, index) => (
          <div
            key={conv.id}
            role="tab"
            tabIndex={tabStop(conv.id === activeId, index, anyChosen)}
            aria-keyshortcuts="Delete Shift+F10"
            aria-selected={conv.id === activeId}
            data-conv-id={conv.id}
            className={cn('ws-tab', conv.id === activeId && 'ws-tab-active')}
            onClick={() => onSelect(conv.id)}
            onContextMenu={(e) => {
              e.preventDefault();
              openMenu(index, e.clientX, e.clientY);
            }}
          >
            <span>{formatDateTime(conv.timeCreated)}</span>
            <span
              className="ws-tab-close"
              aria-hidden="true"
              title={t('common.close')}
              onClick={(e) => {
                e.stopPropagation();
                onDelete(conv.id);
              }}
            >
              <Icon name="close" size={14} />
            </span>
          </div>
        ))}
      </div>
      <TabContextMenu
        state={menu}
        tabCount={conversations.length}
        noun={t('tabMenu.nounConversation')}
        onChange={setMenu}
        onCloseRight={(index) => deleteAll(conversations.slice(index + 1).map((c) => c.id))}
        onCloseOthers={(index) => deleteAll(conversations.filter((_, i) => i !== index).map((c) => c.id))}
      />
    </>
  );
}
