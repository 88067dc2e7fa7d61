import { act, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { resetWorkspaceStores } from '../testing/resetStores';
import { useChapterStore } from '../stores/chapterStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { useParagraphStore } from '../stores/paragraphStore';
import type { Version } from '../types';
import { Sidebar, type SidebarProps } from './Sidebar';

// Every row has a menu button; counting its renders per row tells which rows were redrawn.
const rendered: string[] = [];
vi.mock('./RowMenu', () => ({
  RowMenu: (props: { deleteLabel: string }) => {
    rendered.push(props.deleteLabel);
    return null;
  },
}));

const version = (id: string, content: string): Version => ({ id, content, timeCreated: '2026-01-01T00:00:00.000Z' });
const CHAPTERS = 50;
const PER_CHAPTER = 20;

function seedNovel() {
  const chapters = Array.from({ length: CHAPTERS }, (_, c) => ({ id: `c${c}`, title: `第${c + 1}章` }));
  const paragraphsByChapter: Record<string, { id: string; name: string; currentDraftId: string }[]> = {};
  const draftsByParagraph: Record<string, Version[]> = {};
  for (const c of chapters) {
    paragraphsByChapter[c.id] = Array.from({ length: PER_CHAPTER }, (_, p) => ({ id: `${c.id}p${p}`, name: '', currentDraftId: `${c.id}p${p}v` }));
    for (const p of paragraphsByChapter[c.id]) draftsByParagraph[p.id] = [version(`${p.id}v`, '一二三')];
  }
  useChapterStore.setState({ docId: 'd1', chapters });
  useParagraphStore.setState({ docId: 'd1', paragraphsByChapter });
  useParagraphDraftStore.setState({ docId: 'd1', draftsByParagraph, hasMoreByParagraph: {} });
}

const props: SidebarProps = {
  docId: 'd1',
  article: null,
  template: null,
  selection: null,
  viewingChapterId: null,
  viewingFullText: false,
  editingAttachmentId: null,
  unsavedTargetKey: '',
  onGoHome: () => {},
  onSelectParagraph: () => {},
  onSelectChapter: () => {},
  onSelectAttachment: () => {},
  onSelectFullText: () => {},
  onArticleChange: () => {},
};

beforeEach(() => {
  resetWorkspaceStores();
  rendered.length = 0;
});

// What a save in chapter 7 does to the stores: a new current version of its first paragraph.
function saveFirstParagraphOfChapter7() {
  act(() => {
    const held = useParagraphDraftStore.getState().draftsByParagraph;
    useParagraphDraftStore.setState({ draftsByParagraph: { ...held, c7p0: [version('new', '一二三四五'), ...held.c7p0] } });
    useParagraphStore.getState().applyDraftId('d1', 'c7', 'c7p0', 'new');
  });
}

describe('sidebar of a long novel', () => {
  it('a save in an unfolded chapter redraws that chapter and that paragraph, not its other paragraphs', () => {
    seedNovel();
    render(<Sidebar {...props} selection={{ chapterId: 'c7', paragraphId: 'c7p3' }} />);
    expect(document.querySelectorAll('[data-chapter-id="c7"] [data-paragraph-id]').length).toBe(PER_CHAPTER);
    rendered.length = 0;

    saveFirstParagraphOfChapter7();

    expect(document.querySelector('[data-paragraph-id="c7p0"] .sidebar-count')?.textContent).toBe('5字');
    // The chapter row's menu and the saved paragraph's.
    expect(rendered).toEqual(['删除', '删除']);
  });

  it('a save redraws the counts but not the rows of other chapters', () => {
    seedNovel();
    render(<Sidebar {...props} />);
    expect(screen.getByTestId('fulltext-entry').textContent).toContain(`${CHAPTERS * PER_CHAPTER * 3}字`);
    rendered.length = 0;

    saveFirstParagraphOfChapter7();

    expect(screen.getByTestId('fulltext-entry').textContent).toContain(`${CHAPTERS * PER_CHAPTER * 3 + 2}字`);
    expect(document.querySelector('[data-chapter-id="c7"] .sidebar-count')?.textContent).toBe('62字');
    // Only the changed chapter's row menu was drawn again.
    expect(rendered).toEqual(['删除']);
  });
});
