import { useEffect, useMemo } from 'react';
import { useAttachmentStore } from '../stores/attachmentStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { useParagraphStore } from '../stores/paragraphStore';
import { attachmentVersions, NO_VERSIONS, paragraphVersions, type TargetVersions } from '../session/targetAdapters';
import type { ParagraphSelection } from './useViewMode';

/**
 * The versions of the edited target, re-rendering only when that target's records change (not
 * on every reply for other paragraphs). An article opens with only the current version of each
 * paragraph; opening one fetches its first page of versions, which is then kept.
 */
export function useTargetVersions(selection: ParagraphSelection | null, attachmentType: string | null): TargetVersions {
  const paragraphId = attachmentType ? undefined : selection?.paragraphId;
  const chapterId = selection?.chapterId;
  const paragraph = useParagraphStore((s) =>
    paragraphId && chapterId ? s.paragraphsByChapter[chapterId]?.find((p) => p.id === paragraphId) : undefined,
  );
  const paragraphDrafts = useParagraphDraftStore((s) => (paragraphId ? s.draftsByParagraph[paragraphId] : undefined));
  const paragraphMore = useParagraphDraftStore((s) => (paragraphId ? !!s.hasMoreByParagraph[paragraphId] : false));
  const partial = useParagraphDraftStore((s) => (paragraphId ? !!s.partialByParagraph[paragraphId] : false));
  useEffect(() => {
    if (!partial || !paragraphId || !chapterId) return;
    const { docId, loadDrafts } = useParagraphDraftStore.getState();
    // The text is already held and editable; a failed list leaves the tabs with the current
    // version and "…", which loads the whole list. The store logs the failure.
    if (docId) loadDrafts(docId, chapterId, paragraphId).catch(() => undefined);
  }, [partial, chapterId, paragraphId]);
  const attachment = useAttachmentStore((s) => (attachmentType ? s.attachments[attachmentType] : undefined));
  const attachmentDrafts = useAttachmentStore((s) => (attachmentType ? s.draftsByAttachment[attachmentType] : undefined));
  const attachmentMore = useAttachmentStore((s) => (attachmentType ? !!s.hasMoreByAttachment[attachmentType] : false));

  return useMemo(() => {
    if (attachmentType) return attachmentVersions(attachment, attachmentDrafts, attachmentMore);
    if (paragraphId) return paragraphVersions(paragraph, paragraphDrafts, paragraphMore);
    return NO_VERSIONS;
  }, [attachmentType, attachment, attachmentDrafts, attachmentMore, paragraphId, paragraph, paragraphDrafts, paragraphMore]);
}
