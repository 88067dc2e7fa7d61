import { openingText } from '../session/openingText';
import { getDraftSnapshot } from '../session/snapshots';
import { attachmentVersions, paragraphVersions } from '../session/targetAdapters';
import { useAttachmentStore } from '../stores/attachmentStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { findParagraph } from '../stores/paragraphStore';
import { hitTargetKey } from './replacePlan';
import type { SearchHit } from './searchTypes';

/**
 * Whether the hit's place has a snapshot of unsaved text that would come back when it is
 * opened. Without its versions held this cannot be told, and the text is kept safe.
 */
export function hasPendingSnapshot(docId: string, hit: SearchHit): boolean {
  const snapshot = getDraftSnapshot(docId, hitTargetKey(hit));
  if (!snapshot) return false;
  let versions;
  if (hit.kind === 'attachment') {
    const s = useAttachmentStore.getState();
    const type = hit.attachmentType ?? '';
    versions = attachmentVersions(s.attachments[type], s.draftsByAttachment[type], false);
  } else {
    const drafts = useParagraphDraftStore.getState().draftsByParagraph[hit.paragraphId ?? ''];
    versions = paragraphVersions(findParagraph(hit.chapterId ?? '', hit.paragraphId ?? ''), drafts, false);
  }
  if (!versions.held) return true;
  return openingText(versions.current?.content ?? '', versions.current, versions.versions, snapshot).kind === 'restore';
}
