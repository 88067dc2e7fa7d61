import type { Chapter, Paragraph, Template } from '../types';
import type { LastView } from './lastView';

export interface HeldOutline {
  chapters: Chapter[];
  paragraphsByChapter: Record<string, Paragraph[]>;
  template: Template | null | undefined;
}

/** The remembered view when it still exists, else the full text. */
export function restorableView(view: LastView | null, held: HeldOutline): LastView {
  if (!view) return { type: 'fulltext' };
  switch (view.type) {
    case 'paragraph':
      return held.chapters.some((c) => c.id === view.chapterId) &&
        (held.paragraphsByChapter[view.chapterId] ?? []).some((p) => p.id === view.paragraphId)
        ? view
        : { type: 'fulltext' };
    case 'chapter':
      return held.chapters.some((c) => c.id === view.chapterId) ? view : { type: 'fulltext' };
    case 'attachment':
      return held.template?.attachments.some((s) => s.type === view.attachmentId) ? view : { type: 'fulltext' };
    default:
      return { type: 'fulltext' };
  }
}

export interface ShownView {
  selection: { chapterId: string; paragraphId: string } | null;
  editingAttachmentId: string | null;
  viewingChapterId: string | null;
  viewingFullText: boolean;
}

/** What is remembered of the shown view; nothing when no view is shown. */
export function lastViewOf(view: ShownView): LastView | null {
  if (view.viewingFullText) return { type: 'fulltext' };
  if (view.editingAttachmentId) return { type: 'attachment', attachmentId: view.editingAttachmentId };
  if (view.viewingChapterId) return { type: 'chapter', chapterId: view.viewingChapterId };
  if (view.selection) return { type: 'paragraph', ...view.selection };
  return null;
}

/**
 * A shown paragraph or chapter that disappeared (deleted here or elsewhere) is stale; the page
 * then clears the view and falls back to the remembered one.
 */
export function isStaleView(view: ShownView, held: HeldOutline): boolean {
  if (view.selection) {
    const { chapterId, paragraphId } = view.selection;
    // A deleted chapter's paragraphs stay in the store, so the chapter itself is checked too.
    const list = held.paragraphsByChapter[chapterId];
    return !held.chapters.some((c) => c.id === chapterId) || !list || !list.some((p) => p.id === paragraphId);
  }
  // Also when it was the only chapter: an empty list must not keep its text on screen.
  if (view.viewingChapterId) return !held.chapters.some((c) => c.id === view.viewingChapterId);
  return false;
}
