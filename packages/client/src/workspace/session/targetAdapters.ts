import { getCurrentDraft } from '../../core/ui/utils';
import { useAttachmentStore } from '../stores/attachmentStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { findParagraph, useParagraphStore } from '../stores/paragraphStore';
import type { Attachment, Paragraph, Version } from '../types';
import { targetKeyOf } from './snapshots';

/** The versions of the edited paragraph or attachment, as the stores hold them. */
export interface TargetVersions {
  /** The version list has been loaded; until then the text cannot be shown. */
  held: boolean;
  versions: Version[];
  current: Version | undefined;
  hasMore: boolean;
}

export const NO_VERSIONS: TargetVersions = { held: false, versions: [], current: undefined, hasMore: false };

/** One editable target: where its versions live and how they change. */
export interface TargetAdapter {
  kind: 'paragraph' | 'attachment';
  /** The snapshot key ("p:<chapter>/<paragraph>" or "a:<type>"). */
  key: string;
  read(): TargetVersions;
  create(docId: string, text: string): Promise<Version>;
  choose(docId: string, versionId: string): Promise<void>;
  remove(docId: string, versionId: string): Promise<void>;
  expand(docId: string): Promise<void>;
  reload(docId: string): Promise<void>;
  /** Fetches the target's record (which version is current) and its versions afresh. */
  refresh(docId: string): Promise<void>;
}

/** A paragraph with an empty current id has no current text, even with versions held. */
export function paragraphVersions(
  paragraph: Paragraph | undefined,
  drafts: Version[] | undefined,
  hasMore: boolean,
): TargetVersions {
  const current = paragraph?.currentDraftId ? getCurrentDraft(drafts ?? [], paragraph.currentDraftId) : undefined;
  return { held: drafts !== undefined, versions: drafts ?? [], current, hasMore };
}

/** An attachment with an empty current id shows its newest held version. */
export function attachmentVersions(
  attachment: Attachment | undefined,
  drafts: Version[] | undefined,
  hasMore: boolean,
): TargetVersions {
  const current = attachment ? getCurrentDraft(drafts ?? [], attachment.currentDraftId) : undefined;
  return { held: drafts !== undefined, versions: drafts ?? [], current, hasMore };
}

export function paragraphTarget(chapterId: string, paragraphId: string): TargetAdapter {
  const drafts = () => useParagraphDraftStore.getState();
  return {
    kind: 'paragraph',
    key: targetKeyOf({ chapterId, paragraphId }, null),
    read: () =>
      paragraphVersions(
        findParagraph(chapterId, paragraphId),
        drafts().draftsByParagraph[paragraphId],
        !!drafts().hasMoreByParagraph[paragraphId],
      ),
    create: (docId, text) => drafts().createDraft(docId, chapterId, paragraphId, text),
    choose: async (docId, versionId) => {
      await useParagraphStore.getState().updateParagraphDraftId(docId, chapterId, paragraphId, versionId);
      drafts().noteChosen(docId, paragraphId);
    },
    remove: (docId, versionId) => drafts().deleteDraft(docId, chapterId, paragraphId, versionId),
    expand: (docId) => drafts().expandDrafts(docId, chapterId, paragraphId),
    reload: (docId) => drafts().loadDrafts(docId, chapterId, paragraphId),
    refresh: (docId) =>
      drafts().loadDrafts(docId, chapterId, paragraphId, useParagraphStore.getState().loadParagraphs(docId, chapterId)),
  };
}

export function attachmentTarget(type: string): TargetAdapter {
  const store = () => useAttachmentStore.getState();
  return {
    kind: 'attachment',
    key: targetKeyOf(null, type),
    read: () =>
      attachmentVersions(store().attachments[type], store().draftsByAttachment[type], !!store().hasMoreByAttachment[type]),
    create: (docId, text) => store().createDraft(docId, type, text),
    choose: (docId, versionId) => store().switchDraft(docId, type, versionId),
    remove: (docId, versionId) => store().deleteDraft(docId, type, versionId),
    expand: (docId) => store().expandDrafts(docId, type),
    reload: (docId) => store().loadDrafts(docId, type),
    refresh: (docId) => store().loadDrafts(docId, type, store().loadAttachments(docId)),
  };
}
