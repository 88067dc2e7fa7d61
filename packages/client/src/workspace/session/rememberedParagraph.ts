import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { findParagraph, useParagraphStore } from '../stores/paragraphStore';
import type { LastView } from './lastView';

export interface RememberedParagraph {
  chapterId: string;
  paragraphId: string;
}

/**
 * The paragraph the writer left this article on, loaded on its own while the whole article is
 * still on its way: its chapter's paragraph records, then its first page of versions. Two small
 * requests answer long before the whole article does, so the writer can go on typing at once.
 *
 * Resolves to the paragraph once its text can be shown and its unsaved text (`snapshots`) is
 * held; to null when no paragraph is remembered, it is gone, another article was opened
 * meanwhile, or a request failed (the article then opens as it would without it).
 */
export async function loadRememberedParagraph(
  docId: string,
  view: LastView | null,
  snapshots: Promise<void>,
  stillCurrent: () => boolean,
): Promise<RememberedParagraph | null> {
  if (view?.type !== 'paragraph') return null;
  const { chapterId, paragraphId } = view;
  try {
    // Both requests leave at once; the version window is cut once the records are in, around
    // the paragraph's current version.
    const records = useParagraphStore.getState().loadParagraphs(docId, chapterId);
    const versions = useParagraphDraftStore.getState().loadDrafts(docId, chapterId, paragraphId, records);
    await Promise.all([records, versions, snapshots]);
    if (!stillCurrent() || !findParagraph(chapterId, paragraphId)) return null;
  } catch (err) {
    // Both stores log their failures; the whole article's load decides what the writer sees.
    console.warn('[rememberedParagraph] not loaded ahead of the article', err);
    return null;
  }
  if (!stillCurrent() || !(paragraphId in useParagraphDraftStore.getState().draftsByParagraph)) return null;
  return { chapterId, paragraphId };
}
