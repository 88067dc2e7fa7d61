import type { Dispatch } from 'react';
import { useT } from '../../core/i18n';
import { showErrorToast } from '../../core/ui/toast';
import { Icon } from '../../core/ui/Icon';
import { MenuBackdrop, MenuItem, MenuPanel, MoreButton } from '../../core/ui/Menu';
import { cn, getCurrentDraft } from '../../core/ui/utils';
import { attachmentDisplayName } from '../attachmentDisplayName';
import { useAttachmentStore } from '../stores/attachmentStore';
import { useDocumentStore } from '../stores/documentStore';
import type { Article, Template } from '../types';
import { RenameInput } from './InlineEdit';
import { versionCount } from '../versionCount';
import { iconSize } from './sidebarCounts';
import type { SidebarEvent } from './sidebarUi';

export interface SidebarArticleProps {
  docId: string;
  article: Article | null;
  template: Template | null;
  menuOpen: boolean;
  editingTitle: boolean;
  send: Dispatch<SidebarEvent>;
  /** Characters of the whole text, or null while some of it is not loaded. */
  total: number | null;
  viewingFullText: boolean;
  editingAttachmentId: string | null;
  onSelectFullText: () => void;
  onSelectAttachment: (type: string) => void;
  onArticleChange: (article: Article) => void;
}

/** The article's title with its menu, the full-text entry and one row per attachment slot. */
export function SidebarArticle(props: SidebarArticleProps) {
  const { docId, article, send } = props;
  const t = useT();
  const attachments = useAttachmentStore((s) => s.attachments);
  const draftsByAttachment = useAttachmentStore((s) => s.draftsByAttachment);
  const small = iconSize(24);

  const renameArticle = async (title: string) => {
    try {
      props.onArticleChange(await useDocumentStore.getState().updateDocument(docId, { title }));
    } catch (err) {
      console.error('[renameArticle]', err);
      showErrorToast(t('error.saveFailed'));
    }
  };

  return (
    <div className="sidebar-article">
      <div className="sidebar-title-line">
        {props.editingTitle ? (
          <RenameInput
            initial={article?.title ?? ''}
            withButton
            onCommit={renameArticle}
            onClose={() => send({ type: 'titleRenameEnded' })}
          />
        ) : (
          <>
            <Icon name="outline" size={small} />
            <span className="sidebar-article-title">{article?.title || t('common.untitled')}</span>
            <span className="sidebar-row-end">
              <MoreButton
                className="sidebar-icon-btn hover-accent"
                open={props.menuOpen}
                onToggle={() => send({ type: 'menuToggled', menu: { kind: 'article' } })}
                iconSize={iconSize(26)}
                data-testid="article-more"
              />
              {props.menuOpen && (
                <>
                  <MenuBackdrop onClose={() => send({ type: 'menuClosed' })} />
                  <MenuPanel className="row-menu" onClose={() => send({ type: 'menuClosed' })}>
                    <MenuItem onClick={() => send({ type: 'titleRenameStarted' })}>
                      <Icon name="edit" size={small} /> {t('sidebar.rename')}
                    </MenuItem>
                  </MenuPanel>
                </>
              )}
            </span>
          </>
        )}
      </div>
      <button
        type="button"
        className={cn('sidebar-row', props.viewingFullText && 'sidebar-row-active')}
        aria-current={props.viewingFullText || undefined}
        data-testid="fulltext-entry"
        onClick={props.onSelectFullText}
      >
        <Icon name="book" size={small} />
        <span className="sidebar-row-label">{t('sidebar.fulltext')}</span>
        {props.total !== null && <span className="sidebar-count">{t('sidebar.fulltextCount', { n: props.total })}</span>}
      </button>
      {(props.template?.attachments ?? []).map((slot) => {
        const attachment = attachments[slot.type];
        const drafts = draftsByAttachment[slot.type];
        const current = attachment && drafts ? getCurrentDraft(drafts, attachment.currentDraftId) : undefined;
        return (
          <button
            type="button"
            key={slot.type}
            className={cn('sidebar-row', props.editingAttachmentId === slot.type && 'sidebar-row-active')}
            aria-current={props.editingAttachmentId === slot.type || undefined}
            data-attachment={slot.type}
            onClick={() => props.onSelectAttachment(slot.type)}
          >
            <Icon name="file" size={small} />
            <span className="sidebar-row-label">{attachmentDisplayName(slot, attachment)}</span>
            {current && <span className="sidebar-count">{t('sidebar.wordCount', { n: versionCount(current) })}</span>}
          </button>
        );
      })}
    </div>
  );
}
