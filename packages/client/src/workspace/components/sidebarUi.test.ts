import { describe, expect, it } from 'vitest';
import { initialSidebarUi, sidebarUiReducer, type SidebarEvent, type SidebarUi } from './sidebarUi';

const run = (events: SidebarEvent[], from: SidebarUi = initialSidebarUi) => events.reduce(sidebarUiReducer, from);
const chapterMenu = (id: string): SidebarEvent => ({ type: 'menuToggled', menu: { kind: 'chapter', id } });

describe('sidebar UI events', () => {
  it.each<[string, SidebarEvent[], Partial<SidebarUi>]>([
    ['the same menu button twice closes it', [chapterMenu('c1'), chapterMenu('c1')], { openMenu: null }],
    ['another row’s menu button moves the menu there', [chapterMenu('c1'), chapterMenu('c2')], { openMenu: { kind: 'chapter', id: 'c2' } }],
    [
      'a paragraph menu is not the chapter menu of the same id',
      [chapterMenu('x'), { type: 'menuToggled', menu: { kind: 'paragraph', id: 'x' } }],
      { openMenu: { kind: 'paragraph', id: 'x' } },
    ],
    ['renaming the title from its menu closes the menu', [{ type: 'menuToggled', menu: { kind: 'article' } }, { type: 'titleRenameStarted' }], { openMenu: null, editingTitle: true }],
    ['renaming a chapter from its menu closes the menu', [chapterMenu('c1'), { type: 'chapterRenameStarted', chapterId: 'c1' }], { openMenu: null, renamingChapter: 'c1' }],
    [
      'asking to delete closes the menu and holds the target',
      [chapterMenu('c1'), { type: 'deleteAsked', target: { kind: 'chapter', chapterId: 'c1', name: '一' } }],
      { openMenu: null, pendingDelete: { kind: 'chapter', chapterId: 'c1', name: '一' } },
    ],
    [
      'closing the new-paragraph entry of one chapter leaves another’s open',
      [{ type: 'newParagraphOpened', chapterId: 'c2' }, { type: 'newParagraphClosed', chapterId: 'c1' }],
      { newParagraphFor: 'c2' },
    ],
    [
      'closing its own entry closes it',
      [{ type: 'newParagraphOpened', chapterId: 'c2' }, { type: 'newParagraphClosed', chapterId: 'c2' }],
      { newParagraphFor: null },
    ],
    [
      'folding keeps other chapters as they are',
      [{ type: 'chapterToggled', chapterId: 'c1' }, { type: 'chapterToggled', chapterId: 'c2' }, { type: 'chapterToggled', chapterId: 'c1' }],
      { expanded: new Set(['c2']) },
    ],
    ['a selection unfolds its chapter and leaves it unfolded', [{ type: 'chapterShown', chapterId: 'c1' }, { type: 'chapterShown', chapterId: 'c1' }], { expanded: new Set(['c1']) }],
  ])('%s', (_name, events, expected) => {
    expect(run(events)).toMatchObject(expected);
  });

  it('events that change nothing keep the same state, so the outline is not drawn again', () => {
    const shown = run([{ type: 'chapterShown', chapterId: 'c1' }]);
    expect(sidebarUiReducer(shown, { type: 'chapterShown', chapterId: 'c1' })).toBe(shown);
    expect(sidebarUiReducer(shown, { type: 'menuClosed' })).toBe(shown);
    expect(sidebarUiReducer(shown, { type: 'newParagraphClosed', chapterId: 'c1' })).toBe(shown);
  });
});
