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
import { iconSize, paragraphCount } from './sidebarCounts';

/** What a chapter row asks of the sidebar; one stable object, so rows can skip re-rendering. */
export interface SidebarChapterActions {
  toggle: (chapterId: string) => void;
  toggleMenu: (kind: 'chapter' | 'paragraph', id: string) => void;
  closeMenu: () => void;
  renameChapter: (chapterId: string | null) => void;
  renameParagraph: (paragraphId: string | null) => void;
  openNewParagraph: (chapterId: string | null, onlyIf?: string) => void;
  askDelete: (target: { kind: 'chapter'; chapterId: string; name: string } | { kind: 'paragraph'; chapterId: string; paragraphId: string; name: string }) => void;
  selectChapter: (chapterId: string) => void;
  selectParagraph: (chapterId: string, paragraphId: string) => void;
  move: (kind: 'chapter' | 'paragraph', chapterId: string, index: number, offset: -1 | 1) => void;
  saveFailed: (err: unknown) => void;
}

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
  actions: SidebarChapterActions;
}

const NO_DRAFTS: (Version[] | undefined)[] = [];
const NO_PARAGRAPHS: Paragraph[] = [];

export function paragraphLabel(t: ReturnType<typeof useT>, p: Paragraph, index: number): string {
  return p.name || t('sidebar.paragraphN', { n: index + 1 });
}

/**
 * One chapter of the outline with its paragraphs. It follows only its own paragraphs and their
 * versions, so a save in one chapter does not redraw the other rows of a long novel.
 */
export const SidebarChapter = memo(function SidebarChapter(props: SidebarChapterProps) {
  const { docId, chapter, index, expanded, actions } = props;
  const t = useT();
  const paragraphs = useParagraphStore((s) => s.paragraphsByChapter[chapter.id] ?? NO_PARAGRAPHS);
  const drafts = useParagraphDraftStore(
    useShallow((s) => (expanded ? paragraphs.map((p) => s.draftsByParagraph[p.id]) : NO_DRAFTS)),
  );
  const small = iconSize(24);

  return (
    <div className="sidebar-chapter" data-chapter-id={chapter.id}>
      <div className={cn('sidebar-row', props.active && 'sidebar-row-active')}>
        <button type="button" className="sidebar-arrow" aria-label="toggle" onClick={() => actions.toggle(chapter.id)}>
          <Icon name={expanded ? 'chevronDown' : 'chevronRight'} size={small} />
        </button>
        {props.renaming ? (
          <RenameInput
            initial={chapter.title}
            onCommit={(title) => useChapterStore.getState().updateChapter(docId, chapter.id, { title }).catch(actions.saveFailed)}
            onClose={() => actions.renameChapter(null)}
          />
        ) : (
          <span
            className="sidebar-row-label"
            onClick={() => {
              actions.toggle(chapter.id);
              actions.selectChapter(chapter.id);
            }}
          >
            {chapter.title}
          </span>
        )}
        {props.countLoaded && <span className="sidebar-count">{t('sidebar.wordCount', { n: props.count })}</span>}
        <RowMenu
          open={props.openMenu === chapter.id}
          onToggle={() => actions.toggleMenu('chapter', chapter.id)}
          isFirst={index === 0}
          isLast={props.isLast}
          deleteLabel={t('sidebar.deleteChapter')}
          onClose={actions.closeMenu}
          onMove={(offset) => actions.move('chapter', chapter.id, index, offset)}
          onRename={() => actions.renameChapter(chapter.id)}
          onDelete={() => actions.askDelete({ kind: 'chapter', chapterId: chapter.id, name: chapter.title })}
        />
      </div>
      {expanded && (
        <div className="sidebar-paragraphs">
          {paragraphs.map((p, pi) => {
            const held = drafts[pi];
            const count = held ? paragraphCount(p, { [p.id]: held }) : null;
            const label = paragraphLabel(t, p, pi);
            return (
              <div
                key={p.id}
                data-paragraph-id={p.id}
                className={cn('sidebar-row', props.selectedParagraphId === p.id && 'sidebar-row-active')}
              >
                {props.renamingParagraphId === p.id ? (
                  <RenameInput
                    initial={p.name}
                    onCommit={(name) =>
                      useParagraphStore.getState().updateParagraphName(docId, chapter.id, p.id, name).catch(actions.saveFailed)
                    }
                    onClose={() => actions.renameParagraph(null)}
                  />
                ) : (
                  <span className="sidebar-row-label" onClick={() => actions.selectParagraph(chapter.id, p.id)}>
                    {label}
                  </span>
                )}
                {(held?.length ?? 0) > 0 && count !== null && (
                  <span className="sidebar-count">{t('sidebar.wordCount', { n: count })}</span>
                )}
                <RowMenu
                  open={props.openMenu === p.id}
                  onToggle={() => actions.toggleMenu('paragraph', p.id)}
                  isFirst={pi === 0}
                  isLast={pi === paragraphs.length - 1}
                  deleteLabel={t('common.delete')}
                  onClose={actions.closeMenu}
                  onMove={(offset) => actions.move('paragraph', chapter.id, pi, offset)}
                  onRename={() => actions.renameParagraph(p.id)}
                  onDelete={() => actions.askDelete({ kind: 'paragraph', chapterId: chapter.id, paragraphId: p.id, name: label })}
                />
              </div>
            );
          })}
          <CreateEntry
            label={t('sidebar.newParagraph')}
            open={props.newParagraphOpen}
            onOpen={() => actions.openNewParagraph(chapter.id)}
            onClose={() => actions.openNewParagraph(null, chapter.id)}
            onCreate={(name) => useParagraphStore.getState().createParagraph(docId, chapter.id, name)}
          />
        </div>
      )}
    </div>
  );
});
