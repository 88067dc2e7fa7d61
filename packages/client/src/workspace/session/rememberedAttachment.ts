import { useAttachmentStore } from '../stores/attachmentStore';
import type { LastView } from './lastView';

/**
 * The attachment the writer left this article on, loaded on its own while the whole article is
 * still on its way: the article's attachment records and this one's first page of versions,
 * asked for at once. Both are small and answer long before the whole article does.
 *
 * Resolves to the attachment's type once its text can be shown and the article's unsaved text
 * (`snapshots`) is held; to null when no attachment is remembered, it does not exist (it is
 * then made when the view is restored, as without this), another article was opened meanwhile,
 * or a request failed (the article then opens as it would without it).
 */
export async function loadRememberedAttachment(
  docId: string,
  view: LastView | null,
  snapshots: Promise<void>,
  stillCurrent: () => boolean,
): Promise<string | null> {
  if (view?.type !== 'attachment' || typeof view.attachmentId !== 'string' || !view.attachmentId) return null;
  const type = view.attachmentId;
  const store = useAttachmentStore.getState();
  try {
    // The version window is cut around the current version once the records are in.
    const records = store.loadAttachments(docId);
    const versions = store.loadDrafts(docId, type, records);
    await Promise.all([records, versions, snapshots]);
  } catch (err) {
    // The store logs its failures; the whole article's load decides what the writer sees.
    console.warn('[rememberedAttachment] not loaded ahead of the article', err);
    return null;
  }
  const held = useAttachmentStore.getState();
  if (!stillCurrent() || held.docId !== docId || !held.attachments[type] || !(type in held.draftsByAttachment)) return null;
  return type;
}
