import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { useT } from '../../core/i18n';
import { useUiStore } from '../../core/layout/uiStore';
import { SlotHost } from '../../core/plugins/SlotHost';
import { showErrorToast } from '../../core/ui/toast';
import { Button } from '../../core/ui/Button';
import { Dialog } from '../../core/ui/Dialog';
import { Icon } from '../../core/ui/Icon';
import { cn, getCurrentDraft } from '../../core/ui/utils';
import { attachmentDisplayName } from '../attachmentDisplayName';
import { useAttachmentStore } from '../stores/attachmentStore';
import { useChapterStore } from '../stores/chapterStore';
import { useDocumentStore } from '../stores/documentStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { useParagraphStore } from '../stores/paragraphStore';
import type { Article, Template } from '../types';
import type { ParagraphSelection } from '../hooks/useViewMode';
import { ManuscriptSearch } from '../search/ManuscriptSearch';
import { CreateEntry, RenameInput } from './InlineEdit';
import { SidebarChapter, type SidebarChapterActions } from './SidebarChapter';
import { chapterCounts, iconSize, versionCount } from './sidebarCounts';

export interface SidebarProps {
  docId: string;
  article: Article | null;
  template: Template | null;
  selection: ParagraphSelection | null;
  viewingChapterId: string | null;
  viewingFullText: boolean;
  editingAttachmentId: string | null;
  onGoHome: () => void;
  onSelectParagraph: (chapterId: string, paragraphId: string) => void;
  onSelectChapter: (chapterId: string) => void;
  onSelectAttachment: (type: string) => void;
  onSelectFullText: () => void;
  /** The article record after a successful rename. */
  onArticleChange: (article: Article) => void;
}

type OpenMenu = { kind: 'article' } | { kind: 'chapter'; id: string } | { kind: 'paragraph'; id: string } | null;
type PendingDelete =
  | { kind: 'chapter'; chapterId: string; name: string }
  | { kind: 'paragraph'; chapterId: string; paragraphId: string; name: string }
  | null;

const LOGO_SRC = `${import.meta.env.BASE_URL}logo.png`;

const moveFailed = (err: unknown) => console.error('[reorder]', err);

function swapped(ids: string[], index: number, offset: -1 | 1): string[] | null {
  const other = index + offset;
  if (other < 0 || other >= ids.length) return null;
  const next = [...ids];
  [next[index], next[other]] = [next[other], next[index]];
  return next;
}

/** The outline: article title, full text, attachments and the chapters with their paragraphs. */
export const Sidebar = memo(function Sidebar(props: SidebarProps) {
  const { docId, article, template, selection } = props;
  const t = useT();
  const chapters = useChapterStore((s) => s.chapters);
  const paragraphsByChapter = useParagraphStore((s) => s.paragraphsByChapter);
  const draftsByParagraph = useParagraphDraftStore((s) => s.draftsByParagraph);
  const attachments = useAttachmentStore((s) => s.attachments);
  const draftsByAttachment = useAttachmentStore((s) => s.draftsByAttachment);
  const closeSidebar = useUiStore((s) => s.closeSidebar);

  const [expanded, setExpanded] = useState<Set<string>>(() => new Set());
  const [openMenu, setOpenMenu] = useState<OpenMenu>(null);
  const [editingTitle, setEditingTitle] = useState(false);
  const [renamingChapter, setRenamingChapter] = useState<string | null>(null);
  const [renamingParagraph, setRenamingParagraph] = useState<string | null>(null);
  const [newChapterOpen, setNewChapterOpen] = useState(false);
  const [newParagraphFor, setNewParagraphFor] = useState<string | null>(null);
  const [pendingDelete, setPendingDelete] = useState<PendingDelete>(null);
  const deleting = useRef(false);

  const { byChapter, total } = useMemo(
    () => chapterCounts(chapters, paragraphsByChapter, draftsByParagraph),
    [chapters, paragraphsByChapter, draftsByParagraph],
  );

  // A new article closes any open menu.
  useEffect(() => setOpenMenu(null), [docId]);

  // The chapter of the selected paragraph is always shown expanded.
  const selectedChapterId = selection?.chapterId;
  useEffect(() => {
    if (!selectedChapterId) return;
    setExpanded((prev) => (prev.has(selectedChapterId) ? prev : new Set(prev).add(selectedChapterId)));
  }, [selectedChapterId, chapters]);

  // Keep the counts current: paragraphs of chapters not seen before, then versions not held.
  const seenChapters = useRef(new Set<string>());
  useEffect(() => {
    const { loadParagraphs, paragraphsByChapter: held, docId: heldDoc } = useParagraphStore.getState();
    const noneHeld = heldDoc !== docId || Object.keys(held).length === 0;
    for (const c of chapters) {
      if (seenChapters.current.has(c.id) && !noneHeld) continue;
      seenChapters.current.add(c.id);
      if (!(c.id in held) || heldDoc !== docId) loadParagraphs(docId, c.id).catch(() => {});
    }
  }, [docId, chapters]);
  useEffect(() => {
    const { loadDrafts, draftsByParagraph: held } = useParagraphDraftStore.getState();
    for (const [chapterId, list] of Object.entries(paragraphsByChapter)) {
      for (const p of list) {
        if (!(p.id in held)) loadDrafts(docId, chapterId, p.id).catch(() => {});
      }
    }
  }, [docId, paragraphsByChapter]);

  // Row callbacks read the latest props through a ref, so the object stays the same and the
  // memoised chapter rows redraw only when their own data changes.
  const latest = useRef({ props, chapters, paragraphsByChapter });
  latest.current = { props, chapters, paragraphsByChapter };
  const rowActions = useMemo<SidebarChapterActions>(
    () => ({
      toggle: (chapterId) =>
        setExpanded((prev) => {
          const next = new Set(prev);
          if (!next.delete(chapterId)) next.add(chapterId);
          return next;
        }),
      toggleMenu: (kind, id) => setOpenMenu((m) => (m && m.kind === kind && 'id' in m && m.id === id ? null : { kind, id })),
      closeMenu: () => setOpenMenu(null),
      renameChapter: setRenamingChapter,
      renameParagraph: setRenamingParagraph,
      openNewParagraph: (chapterId, onlyIf) =>
        setNewParagraphFor((cur) => (onlyIf === undefined || cur === onlyIf ? chapterId : cur)),
      askDelete: setPendingDelete,
      selectChapter: (chapterId) => latest.current.props.onSelectChapter(chapterId),
      selectParagraph: (chapterId, paragraphId) => latest.current.props.onSelectParagraph(chapterId, paragraphId),
      move: (kind, chapterId, index, offset) => {
        const { props: p, chapters: cs, paragraphsByChapter: held } = latest.current;
        if (kind === 'chapter') {
          const order = swapped(cs.map((c) => c.id), index, offset);
          if (order) useChapterStore.getState().reorderChapters(p.docId, order).catch(moveFailed);
        } else {
          const order = swapped((held[chapterId] ?? []).map((x) => x.id), index, offset);
          if (order) useParagraphStore.getState().reorderParagraphs(p.docId, chapterId, order).catch(moveFailed);
        }
      },
      saveFailed: (err) => {
        console.error('[rename]', err);
        showErrorToast(t('error.saveFailed'));
      },
    }),
    // `t` follows the language; everything else is read through the ref.
    [t],
  );

  const renameArticle = async (title: string) => {
    try {
      props.onArticleChange(await useDocumentStore.getState().updateDocument(docId, { title }));
    } catch (err) {
      console.error('[renameArticle]', err);
      showErrorToast(t('error.saveFailed'));
    }
  };

  const confirmDelete = async () => {
    if (!pendingDelete || deleting.current) return;
    deleting.current = true;
    try {
      if (pendingDelete.kind === 'chapter') await useChapterStore.getState().deleteChapter(docId, pendingDelete.chapterId);
      else
        await useParagraphStore
          .getState()
          .deleteParagraph(docId, pendingDelete.chapterId, pendingDelete.paragraphId);
      setPendingDelete(null);
    } catch (err) {
      console.error('[delete]', err);
    } finally {
      deleting.current = false;
    }
  };

  const small = iconSize(24);
  const head = (
    <div className="sidebar-head">
      <SlotHost
        slot="sidepanel.head.left"
        defaults={
          <div className="sidebar-brand" onClick={props.onGoHome} role="link">
            <img src={LOGO_SRC} alt="" width={24} height={24} />
            <span>{t('brand.name')}</span>
          </div>
        }
      />
      <SlotHost slot="sidepanel.head.middle" />
      <span className="flex-1" />
      <SlotHost
        slot="sidepanel.head.right"
        defaults={
          <button type="button" className="sidebar-icon-btn hover-accent" aria-label="collapse" onClick={closeSidebar}>
            <Icon name="chevronLeft" size={iconSize(30)} />
          </button>
        }
      />
    </div>
  );

  const articleBlock = (
    <div className="sidebar-article">
      <div className="sidebar-title-line">
        {editingTitle ? (
          <RenameInput
            initial={article?.title ?? ''}
            withButton
            onCommit={renameArticle}
            onClose={() => setEditingTitle(false)}
          />
        ) : (
          <>
            <Icon name="outline" size={small} />
            <span className="sidebar-article-title">{article?.title || t('common.untitled')}</span>
            <span className="sidebar-row-end">
              <button
                type="button"
                className="sidebar-icon-btn hover-accent"
                aria-label="more"
                data-testid="article-more"
                onClick={() => setOpenMenu((m) => (m?.kind === 'article' ? null : { kind: 'article' }))}
              >
                <Icon name="more" size={iconSize(26)} />
              </button>
              {openMenu?.kind === 'article' && (
                <>
                  <div className="menu-backdrop" onClick={() => setOpenMenu(null)} />
                  <div className="menu-panel row-menu" role="menu">
                    <div
                      className="menu-item"
                      role="menuitem"
                      onClick={() => {
                        setOpenMenu(null);
                        setEditingTitle(true);
                      }}
                    >
                      <Icon name="edit" size={small} /> {t('sidebar.rename')}
                    </div>
                  </div>
                </>
              )}
            </span>
          </>
        )}
      </div>
      <div
        className={cn('sidebar-row', props.viewingFullText && 'sidebar-row-active')}
        data-testid="fulltext-entry"
        onClick={props.onSelectFullText}
      >
        <Icon name="book" size={small} />
        <span className="sidebar-row-label">{t('sidebar.fulltext')}</span>
        {total !== null && <span className="sidebar-count">{t('sidebar.fulltextCount', { n: total })}</span>}
      </div>
      {(template?.attachments ?? []).map((slot) => {
        const attachment = attachments[slot.type];
        const drafts = draftsByAttachment[slot.type];
        const current = attachment && drafts ? getCurrentDraft(drafts, attachment.currentDraftId) : undefined;
        return (
          <div
            key={slot.type}
            className={cn('sidebar-row', props.editingAttachmentId === slot.type && 'sidebar-row-active')}
            data-attachment={slot.type}
            onClick={() => props.onSelectAttachment(slot.type)}
          >
            <Icon name="file" size={small} />
            <span className="sidebar-row-label">{attachmentDisplayName(slot, attachment)}</span>
            {current && <span className="sidebar-count">{t('sidebar.wordCount', { n: versionCount(current) })}</span>}
          </div>
        );
      })}
    </div>
  );

  const chaptersBlock = (
    <div className="sidebar-chapters">
      <div className="sidebar-section-head">
        <Icon name="outline" size={small} />
        <span>{t('sidebar.chapters')}</span>
      </div>
      {chapters.map((chapter, ci) => (
        <SidebarChapter
          key={chapter.id}
          docId={docId}
          chapter={chapter}
          index={ci}
          isLast={ci === chapters.length - 1}
          expanded={expanded.has(chapter.id)}
          active={props.viewingChapterId === chapter.id}
          selectedParagraphId={selection?.chapterId === chapter.id ? selection.paragraphId : null}
          countLoaded={!!byChapter[chapter.id]?.loaded}
          count={byChapter[chapter.id]?.count ?? 0}
          openMenu={openMenu && openMenu.kind !== 'article' ? openMenu.id : null}
          renaming={renamingChapter === chapter.id}
          renamingParagraphId={renamingParagraph}
          newParagraphOpen={newParagraphFor === chapter.id}
          actions={rowActions}
        />
      ))}
      <CreateEntry
        label={t('sidebar.newChapter')}
        open={newChapterOpen}
        onOpen={() => setNewChapterOpen(true)}
        onClose={() => setNewChapterOpen(false)}
        onCreate={(title) => useChapterStore.getState().createChapter(docId, title)}
      />
    </div>
  );

  return (
    <div className="sidebar">
      <SlotHost slot="sidepanel.head" defaults={head} />
      <ManuscriptSearch
        docId={docId}
        template={template}
        onSelectParagraph={props.onSelectParagraph}
        onSelectAttachment={props.onSelectAttachment}
      />
      <div className="sidebar-body">
        <SlotHost
          slot="sidepanel.body"
          defaults={
            <>
              {articleBlock}
              {chaptersBlock}
            </>
          }
        />
      </div>
      <SlotHost
        slot="sidepanel.foot"
        defaults={
          <div className="sidebar-foot">
            <SlotHost slot="sidepanel.foot.left" />
            <SlotHost slot="sidepanel.foot.middle" />
            <SlotHost slot="sidepanel.foot.right" />
          </div>
        }
      />
      <Dialog open={pendingDelete !== null} title={t('common.delete')} onClose={() => setPendingDelete(null)}>
        <p className="ws-dialog-text">
          {pendingDelete &&
            t(pendingDelete.kind === 'chapter' ? 'sidebar.deleteChapterConfirm' : 'sidebar.deleteParagraphConfirm', {
              name: pendingDelete.name,
            })}
        </p>
        <div className="ws-dialog-buttons">
          <Button variant="ghost" onClick={() => setPendingDelete(null)}>
            {t('common.cancel')}
          </Button>
          <Button variant="destructive" onClick={confirmDelete}>
            {t('common.delete')}
          </Button>
        </div>
      </Dialog>
    </div>
  );
});
