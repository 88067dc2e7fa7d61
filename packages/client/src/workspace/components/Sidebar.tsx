import { memo, useEffect, useMemo, useRef } from 'react';
import { useT } from '../../core/i18n';
import { SlotHost } from '../../core/plugins/SlotHost';
import { showErrorToast } from '../../core/ui/toast';
import { Icon } from '../../core/ui/Icon';
import { useChapterStore } from '../stores/chapterStore';
import { useParagraphStore } from '../stores/paragraphStore';
import type { Article, Template } from '../types';
import type { ParagraphSelection } from '../hooks/useViewMode';
import { ManuscriptSearch } from '../search/ManuscriptSearch';
import { CreateEntry } from './InlineEdit';
import { SidebarArticle } from './SidebarArticle';
import { SidebarChapter } from './SidebarChapter';
import { SidebarDeleteDialog } from './SidebarDeleteDialog';
import { SidebarHead } from './SidebarHead';
import { iconSize } from './sidebarCounts';
import { useSidebarUi, type SidebarRowActions } from './sidebarUi';
import { useSidebarCounts } from './useSidebarCounts';

export interface SidebarProps {
  docId: string;
  article: Article | null;
  template: Template | null;
  selection: ParagraphSelection | null;
  viewingChapterId: string | null;
  viewingFullText: boolean;
  editingAttachmentId: string | null;
  /** Snapshot key of the place the editor holds unsaved text for, "" when none. */
  unsavedTargetKey: string;
  onGoHome: () => void;
  onSelectParagraph: (chapterId: string, paragraphId: string) => void;
  onSelectChapter: (chapterId: string) => void;
  onSelectAttachment: (type: string) => void;
  onSelectFullText: () => void;
  /** The article record after a successful rename. */
  onArticleChange: (article: Article) => void;
}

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
  const { docId, selection } = props;
  const t = useT();
  const chapters = useChapterStore((s) => s.chapters);
  const { byChapter, total } = useSidebarCounts();
  const [ui, send] = useSidebarUi();

  // A new article closes any open menu.
  useEffect(() => send({ type: 'menuClosed' }), [docId]);

  // The chapter of the selected paragraph is always shown expanded.
  const selectedChapterId = selection?.chapterId;
  useEffect(() => {
    if (selectedChapterId) send({ type: 'chapterShown', chapterId: selectedChapterId });
  }, [selectedChapterId, chapters]);

  // Row callbacks read the latest props through a ref, so the object stays the same and the
  // memoised rows redraw only when their own data changes.
  const latest = useRef(props);
  latest.current = props;
  const rowActions = useMemo<SidebarRowActions>(
    () => ({
      send,
      selectChapter: (chapterId) => latest.current.onSelectChapter(chapterId),
      selectParagraph: (chapterId, paragraphId) => latest.current.onSelectParagraph(chapterId, paragraphId),
      move: (kind, chapterId, index, offset) => {
        const doc = latest.current.docId;
        if (kind === 'chapter') {
          const order = swapped(useChapterStore.getState().chapters.map((c) => c.id), index, offset);
          if (order) useChapterStore.getState().reorderChapters(doc, order).catch(moveFailed);
        } else {
          const held = useParagraphStore.getState().paragraphsByChapter[chapterId] ?? [];
          const order = swapped(held.map((x) => x.id), index, offset);
          if (order) useParagraphStore.getState().reorderParagraphs(doc, chapterId, order).catch(moveFailed);
        }
      },
      saveFailed: (err) => {
        console.error('[rename]', err);
        showErrorToast(t('error.saveFailed'));
      },
    }),
    // `t` follows the language; everything else is read through the ref or the stores.
    [t, send],
  );

  const openRowMenu = ui.openMenu && ui.openMenu.kind !== 'article' ? ui.openMenu.id : null;
  const chaptersBlock = (
    <div className="sidebar-chapters">
      <div className="sidebar-section-head">
        <Icon name="outline" size={iconSize(24)} />
        <span>{t('sidebar.chapters')}</span>
      </div>
      {chapters.map((chapter, ci) => (
        <SidebarChapter
          key={chapter.id}
          docId={docId}
          chapter={chapter}
          index={ci}
          isLast={ci === chapters.length - 1}
          expanded={ui.expanded.has(chapter.id)}
          active={props.viewingChapterId === chapter.id}
          selectedParagraphId={selection?.chapterId === chapter.id ? selection.paragraphId : null}
          countLoaded={!!byChapter[chapter.id]?.loaded}
          count={byChapter[chapter.id]?.count ?? 0}
          openMenu={openRowMenu}
          renaming={ui.renamingChapter === chapter.id}
          renamingParagraphId={ui.renamingParagraph}
          newParagraphOpen={ui.newParagraphFor === chapter.id}
          actions={rowActions}
        />
      ))}
      <CreateEntry
        label={t('sidebar.newChapter')}
        open={ui.newChapterOpen}
        onOpen={() => send({ type: 'newChapterOpened' })}
        onClose={() => send({ type: 'newChapterClosed' })}
        onCreate={(title) => useChapterStore.getState().createChapter(docId, title)}
      />
    </div>
  );

  return (
    <div className="sidebar">
      <SlotHost slot="sidepanel.head" defaults={<SidebarHead onGoHome={props.onGoHome} docId={docId} />} />
      <ManuscriptSearch
        docId={docId}
        template={props.template}
        unsavedTargetKey={props.unsavedTargetKey}
        onSelectParagraph={props.onSelectParagraph}
        onSelectAttachment={props.onSelectAttachment}
      />
      <div className="sidebar-body">
        <SlotHost
          slot="sidepanel.body"
          defaults={
            <>
              <SidebarArticle
                docId={docId}
                article={props.article}
                template={props.template}
                menuOpen={ui.openMenu?.kind === 'article'}
                editingTitle={ui.editingTitle}
                send={send}
                total={total}
                viewingFullText={props.viewingFullText}
                editingAttachmentId={props.editingAttachmentId}
                onSelectFullText={props.onSelectFullText}
                onSelectAttachment={props.onSelectAttachment}
                onArticleChange={props.onArticleChange}
              />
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
      <SidebarDeleteDialog docId={docId} target={ui.pendingDelete} onClose={() => send({ type: 'deleteEnded' })} />
    </div>
  );
});
