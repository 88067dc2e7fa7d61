import type { ConversationType, ReviewType } from './types';

export interface PanelView {
  docId: string;
  selection: { chapterId: string; paragraphId: string } | null;
  editingAttachmentId: string | null;
  viewingChapterId: string | null;
  viewingFullText: boolean;
}

/** What the editor shows, as the assistant files its conversations. */
export interface ViewTarget {
  type: ConversationType;
  /** Article id, attachment type, chapter id or paragraph id. */
  parentId: string;
  reviewType: ReviewType;
  /** Catalogue key of the pill that stands for a hidden question. */
  hiddenLabelKey: string;
  /** Only for paragraph reviews: the paragraph's chapter. */
  chapterId?: string;
  /** Whether the shown thing has versions (paragraphs and attachments). */
  versioned: boolean;
}

export function viewTarget(view: PanelView): ViewTarget {
  if (view.viewingFullText)
    return { type: 'casual', parentId: view.docId, reviewType: 'fulltext', hiddenLabelKey: 'ai.submittedFulltext', versioned: false };
  if (view.editingAttachmentId)
    return {
      type: 'attachment_review',
      parentId: view.editingAttachmentId,
      reviewType: 'attachment',
      hiddenLabelKey: 'ai.submittedAttachment',
      versioned: true,
    };
  if (view.viewingChapterId)
    return {
      type: 'chapter_review',
      parentId: view.viewingChapterId,
      reviewType: 'chapter',
      hiddenLabelKey: 'ai.submittedChapter',
      versioned: false,
    };
  if (view.selection)
    return {
      type: 'paragraph_review',
      parentId: view.selection.paragraphId,
      reviewType: 'paragraph',
      hiddenLabelKey: 'ai.submittedParagraph',
      chapterId: view.selection.chapterId,
      versioned: true,
    };
  return { type: 'casual', parentId: view.docId, reviewType: 'casual', hiddenLabelKey: 'ai.question', versioned: false };
}
