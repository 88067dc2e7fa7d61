import type { LastView } from './lastView';
import { loadRememberedAttachment } from './rememberedAttachment';
import { loadRememberedParagraph } from './rememberedParagraph';

/** The editable view an article was left on, held and ready to be shown ahead of the article. */
export type RememberedView =
  | { type: 'paragraph'; chapterId: string; paragraphId: string }
  | { type: 'attachment'; attachmentType: string };

/**
 * Loads the remembered paragraph or attachment ahead of the article; null when the view is
 * neither (a chapter or the full text needs the whole article) or it could not be loaded.
 */
export async function loadRememberedView(
  docId: string,
  view: LastView | null,
  snapshots: Promise<void>,
  stillCurrent: () => boolean,
): Promise<RememberedView | null> {
  if (view?.type === 'attachment') {
    const attachmentType = await loadRememberedAttachment(docId, view, snapshots, stillCurrent);
    return attachmentType ? { type: 'attachment', attachmentType } : null;
  }
  const paragraph = await loadRememberedParagraph(docId, view, snapshots, stillCurrent);
  return paragraph ? { type: 'paragraph', ...paragraph } : null;
}
