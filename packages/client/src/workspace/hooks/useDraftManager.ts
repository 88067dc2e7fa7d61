import type { Template } from '../types';
import { useArticleLoader } from './useArticleLoader';
import { useEditorText } from './useEditorText';
import { useReadOnlyText } from './useReadOnlyText';
import type { ParagraphSelection } from './useViewMode';

export interface DraftManagerOptions {
  docId: string;
  template: Template | null | undefined;
  selection: ParagraphSelection | null;
  editingAttachmentId: string | null;
  viewingChapterId: string | null;
  viewingFullText: boolean;
}

/**
 * The editor session put together: the article loader, the edited text with its versions, and
 * the text of a read-only view. The review context is not kept here: `buildReviewContext`
 * composes it when a review starts.
 */
export function useDraftManager(options: DraftManagerOptions) {
  const { docId, template, selection, editingAttachmentId, viewingChapterId, viewingFullText } = options;
  const { booting, openFailure, retryOpen, remembered } = useArticleLoader(docId, template);
  const text = useEditorText({ docId, selection, editingAttachmentId });
  const readOnlyText = useReadOnlyText(booting, viewingFullText, viewingChapterId);
  const editable = editingAttachmentId !== null || selection !== null;

  return {
    ...text,
    booting,
    openFailure,
    retryOpen,
    remembered,
    displayContent: viewingFullText || viewingChapterId ? readOnlyText : text.content,
    activeDrafts: editable ? text.versions.versions : [],
    activeCurrentDraftId: text.versions.current?.id ?? '',
    activeDraftsHasMore: editable && text.versions.hasMore,
  };
}

export type DraftManager = ReturnType<typeof useDraftManager>;
