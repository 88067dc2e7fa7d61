import { memo } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useT } from '../../core/i18n';
import { Icon } from '../../core/ui/Icon';
import { cn } from '../../core/ui/utils';
import { useChapterStore } from '../stores/chapterStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { useParagraphStore } from '../stores/paragraphStore';
import type { Chapter, Paragraph, Version } from '../types';
import { CreateEntry, RenameInput } from './InlineEdit';
import { RowMenu } from './RowMenu';
import { SidebarParagraph } from './SidebarParagraph';
import { iconSize } from './sidebarCounts';
import type { SidebarRowActions } from './sidebarUi';

export interface SidebarChapterProps {
  docId: string;
  chapter: Chapter;
  index: number;
  isLast: boolean;
  expanded: boolean;
  active: boolean;
  /** The selected paragraph when it is in this chapter. */
  selectedParagraphId: string | null;
  countLoaded: boolean;
  count: number;
  /** The open row menu when it belongs to this chapter or one of its paragraphs. */
  openMenu: string | null;
  renaming: boolean;
  renamingParagraphId: string | null;
  newParagraphOpen: boolean;
  actions: SidebarRowActions;
}

const NO_DRAFTS: (Version[] | undefined)[] = [];
const NO_PARAGRAPHS: Paragraph[] = [];

/**
 * One chapter of the outline with its paragraphs. It follows only its own paragraphs and their
 * versions, so a save in one chapter does not redraw the other rows of a long novel.
 */
export const SidebarChapter = memo(function SidebarChapter(props: SidebarChapterProps) {
  const { docId, chapter, index, expanded, actions } = props;
  const { send } = actions;
  const t = useT();
  const paragraphs = useParagraphStore((s) => s.paragraphsByChapter[chapter.id] ?? NO_PARAGRAPHS);
  const drafts = useParagraphDraftStore(
    useShallow((s) => (expanded ? paragraphs.map((p) => s.draftsByParagraph[p.id]) : NO_DRAFTS)),
  );
  const small = iconSize(24);

  return (
    <div className="sidebar-chapter" data-chapter-id={chapter.id}>
      <div className={cn('sidebar-row', props.active && 'sidebar-row-active')}>
        <button
          type="button"
          className="sidebar-arrow"
          aria-label={t('sidebar.toggle')}
          aria-expanded={expanded}
          onClick={() => send({ type: 'chapterToggled', chapterId: chapter.id })}
        >
          <Icon name={expanded ? 'chevronDown' : 'chevronRight'} size={small} />
        </button>
        {props.renaming ? (
          <RenameInput
            initial={chapter.title}
            onCommit={(title) => useChapterStore.getState().updateChapter(docId, chapter.id, { title }).catch(actions.saveFailed)}
            onClose={() => send({ type: 'chapterRenameEnded' })}
          />
        ) : (
          <button
            type="button"
            className="sidebar-row-label"
            aria-current={props.active || undefined}
            onClick={() => {
              send({ type: 'chapterToggled', chapterId: chapter.id });
              actions.selectChapter(chapter.id);
            }}
          >
            {chapter.title}
          </button>
        )}
        {props.countLoaded && <span className="sidebar-count">{t('sidebar.wordCount', { n: props.count })}</span>}
        <RowMenu
          open={props.openMenu === chapter.id}
          onToggle={() => send({ type: 'menuToggled', menu: { kind: 'chapter', id: chapter.id } })}
          isFirst={index === 0}
          isLast={props.isLast}
          deleteLabel={t('sidebar.deleteChapter')}
          onClose={() => send({ type: 'menuClosed' })}
          onMove={(offset) => actions.move('chapter', chapter.id, index, offset)}
          onRename={() => send({ type: 'chapterRenameStarted', chapterId: chapter.id })}
          onDelete={() => send({ type: 'deleteAsked', target: { kind: 'chapter', chapterId: chapter.id, name: chapter.title } })}
        />
      </div>
      {expanded && (
        <div className="sidebar-paragraphs">
          {paragraphs.map((p, pi) => (
            <SidebarParagraph
              key={p.id}
              docId={docId}
              chapterId={chapter.id}
              paragraph={p}
              index={pi}
              isLast={pi === paragraphs.length - 1}
              drafts={drafts[pi]}
              selected={props.selectedParagraphId === p.id}
              renaming={props.renamingParagraphId === p.id}
              menuOpen={props.openMenu === p.id}
              actions={actions}
            />
          ))}
          <CreateEntry
            label={t('sidebar.newParagraph')}
            open={props.newParagraphOpen}
            onOpen={() => send({ type: 'newParagraphOpened', chapterId: chapter.id })}
            onClose={() => send({ type: 'newParagraphClosed', chapterId: chapter.id })}
            onCreate={(name) => useParagraphStore.getState().createParagraph(docId, chapter.id, name)}
          />
        </div>
      )}
    </div>
  );
});
