import { useReducer, type Dispatch } from 'react';

export type MenuTarget = { kind: 'article' } | { kind: 'chapter'; id: string } | { kind: 'paragraph'; id: string };
export type DeleteTarget =
  | { kind: 'chapter'; chapterId: string; name: string }
  | { kind: 'paragraph'; chapterId: string; paragraphId: string; name: string };

/** What the outline shows beyond the article itself: folding, the open menu and the edits in progress. */
export interface SidebarUi {
  expanded: ReadonlySet<string>;
  openMenu: MenuTarget | null;
  editingTitle: boolean;
  renamingChapter: string | null;
  renamingParagraph: string | null;
  newChapterOpen: boolean;
  /** The chapter whose "new paragraph" entry is open. */
  newParagraphFor: string | null;
  pendingDelete: DeleteTarget | null;
}

export type SidebarEvent =
  | { type: 'chapterToggled'; chapterId: string }
  /** The selection moved into this chapter, which then stays unfolded. */
  | { type: 'chapterShown'; chapterId: string }
  | { type: 'menuToggled'; menu: MenuTarget }
  | { type: 'menuClosed' }
  | { type: 'titleRenameStarted' }
  | { type: 'titleRenameEnded' }
  | { type: 'chapterRenameStarted'; chapterId: string }
  | { type: 'chapterRenameEnded' }
  | { type: 'paragraphRenameStarted'; paragraphId: string }
  | { type: 'paragraphRenameEnded' }
  | { type: 'newChapterOpened' }
  | { type: 'newChapterClosed' }
  | { type: 'newParagraphOpened'; chapterId: string }
  /** Closes the entry of this chapter; one opened meanwhile in another chapter stays open. */
  | { type: 'newParagraphClosed'; chapterId: string }
  | { type: 'deleteAsked'; target: DeleteTarget }
  | { type: 'deleteEnded' };

/** What a row asks of the sidebar; one stable object, so rows can skip re-rendering. */
export interface SidebarRowActions {
  send: Dispatch<SidebarEvent>;
  selectChapter: (chapterId: string) => void;
  selectParagraph: (chapterId: string, paragraphId: string) => void;
  move: (kind: 'chapter' | 'paragraph', chapterId: string, index: number, offset: -1 | 1) => void;
  saveFailed: (err: unknown) => void;
}

export const initialSidebarUi: SidebarUi = {
  expanded: new Set(),
  openMenu: null,
  editingTitle: false,
  renamingChapter: null,
  renamingParagraph: null,
  newChapterOpen: false,
  newParagraphFor: null,
  pendingDelete: null,
};

const menuKey = (menu: MenuTarget | null) => (menu === null ? '' : menu.kind === 'article' ? 'article' : `${menu.kind}:${menu.id}`);

export function sidebarUiReducer(state: SidebarUi, event: SidebarEvent): SidebarUi {
  switch (event.type) {
    case 'chapterToggled': {
      const expanded = new Set(state.expanded);
      if (!expanded.delete(event.chapterId)) expanded.add(event.chapterId);
      return { ...state, expanded };
    }
    case 'chapterShown':
      return state.expanded.has(event.chapterId) ? state : { ...state, expanded: new Set(state.expanded).add(event.chapterId) };
    case 'menuToggled':
      return { ...state, openMenu: menuKey(state.openMenu) === menuKey(event.menu) ? null : event.menu };
    case 'menuClosed':
      return state.openMenu === null ? state : { ...state, openMenu: null };
    case 'titleRenameStarted':
      return { ...state, openMenu: null, editingTitle: true };
    case 'titleRenameEnded':
      return { ...state, editingTitle: false };
    case 'chapterRenameStarted':
      return { ...state, openMenu: null, renamingChapter: event.chapterId };
    case 'chapterRenameEnded':
      return { ...state, renamingChapter: null };
    case 'paragraphRenameStarted':
      return { ...state, openMenu: null, renamingParagraph: event.paragraphId };
    case 'paragraphRenameEnded':
      return { ...state, renamingParagraph: null };
    case 'newChapterOpened':
      return { ...state, newChapterOpen: true };
    case 'newChapterClosed':
      return { ...state, newChapterOpen: false };
    case 'newParagraphOpened':
      return { ...state, newParagraphFor: event.chapterId };
    case 'newParagraphClosed':
      return state.newParagraphFor === event.chapterId ? { ...state, newParagraphFor: null } : state;
    case 'deleteAsked':
      return { ...state, openMenu: null, pendingDelete: event.target };
    case 'deleteEnded':
      return { ...state, pendingDelete: null };
  }
}

export function useSidebarUi() {
  return useReducer(sidebarUiReducer, initialSidebarUi);
}
