import { t } from '../../core/i18n';
import { useAttachmentStore } from '../stores/attachmentStore';
import { useChapterStore } from '../stores/chapterStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { useParagraphStore } from '../stores/paragraphStore';
import type { Template } from '../types';
import { chapterText, composeAttachmentContext, composeFullText, composeReviewContext, paragraphText, type ReviewView } from './composeTexts';
import type { ShownView } from './viewRestore';

/**
 * The review context of the shown view, composed from the stores as they are now. It is built
 * when a review starts, not on every keystroke: a long article would make typing slow.
 */
export function buildReviewContext(view: ShownView, editorText: string, template: Template | null | undefined): string {
  const { chapters } = useChapterStore.getState();
  const { paragraphsByChapter } = useParagraphStore.getState();
  const { draftsByParagraph } = useParagraphDraftStore.getState();
  const { attachments, draftsByAttachment } = useAttachmentStore.getState();
  const attachmentContext = composeAttachmentContext(template, attachments, draftsByAttachment);

  let review: ReviewView;
  if (view.viewingFullText) {
    review = { kind: 'fulltext', fullText: composeFullText(chapters, paragraphsByChapter, draftsByParagraph, t('common.empty')) };
  } else if (view.editingAttachmentId) {
    review = { kind: 'other', editorText };
  } else if (view.viewingChapterId) {
    review = { kind: 'chapter', chapterText: chapterText(paragraphsByChapter[view.viewingChapterId], draftsByParagraph) };
  } else if (view.selection) {
    const list = paragraphsByChapter[view.selection.chapterId] ?? [];
    const index = list.findIndex((p) => p.id === view.selection!.paragraphId);
    const previousParagraphs = list.slice(0, Math.max(index, 0)).map((p) => paragraphText(p, draftsByParagraph));
    review = { kind: 'paragraph', previousParagraphs, editorText };
  } else {
    review = { kind: 'other', editorText };
  }
  return composeReviewContext(attachmentContext, review);
}
