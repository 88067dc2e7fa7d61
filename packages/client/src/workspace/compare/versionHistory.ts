import { client } from '../../core/rpc';
import { useAttachmentStore } from '../stores/attachmentStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import type { Version } from '../types';

/** The paragraph or attachment whose versions are compared. */
export type CompareTarget =
  | { kind: 'paragraph'; docId: string; chapterId: string; paragraphId: string }
  | { kind: 'attachment'; docId: string; type: string };

/** The whole history, newest first; the tab bar may hold only its first page. */
export function loadHistory(target: CompareTarget): Promise<Version[]> {
  return target.kind === 'paragraph'
    ? client.rpc<Version[]>('paragraphDrafts.list', {
        docId: target.docId,
        chapterId: target.chapterId,
        paragraphId: target.paragraphId,
      })
    : client.rpc<Version[]>('attachmentDrafts.list', { docId: target.docId, type: target.type });
}

/** Saves the old text as a new version, which the service makes current; history stays. */
export function restoreVersion(target: CompareTarget, content: string): Promise<Version> {
  return target.kind === 'paragraph'
    ? useParagraphDraftStore.getState().createDraft(target.docId, target.chapterId, target.paragraphId, content)
    : useAttachmentStore.getState().createDraft(target.docId, target.type, content);
}

/** The compare target of the editor's view: its paragraph or attachment, else none. */
export function compareTargetOf(
  docId: string,
  selection: { chapterId: string; paragraphId: string } | null,
  attachmentType: string | null,
): CompareTarget | null {
  if (!docId) return null;
  if (attachmentType) return { kind: 'attachment', docId, type: attachmentType };
  if (selection) return { kind: 'paragraph', docId, chapterId: selection.chapterId, paragraphId: selection.paragraphId };
  return null;
}
