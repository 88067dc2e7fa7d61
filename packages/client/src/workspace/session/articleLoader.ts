import { t } from '../../core/i18n';
import { markOpening } from '../../core/timingMarks';
import { showErrorToast } from '../../core/ui/toast';
import { useAttachmentStore } from '../stores/attachmentStore';
import { useChapterStore } from '../stores/chapterStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { keepChangedParagraphs, useParagraphStore } from '../stores/paragraphStore';
import { STREAMED_ACTION, articleSource, type ArticleLoadReply } from './articleStream';
import { runPool } from './runPool';
import { loadDraftSnapshots } from './snapshots';

const POOL_SIZE = 5;

/**
 * A service without the streamed action answers "unknown action" (status 404, code
 * UNKNOWN_ACTION); the RPC client hands on only the message, which names the action.
 */
export function isUnknownAction(err: unknown, action: string): boolean {
  const message = err instanceof Error ? err.message : '';
  return message.includes(action) && /未知的服务操作|Unknown service action/.test(message);
}

/**
 * Opens an article with one streamed request and fills every store from it, once the article's
 * unsaved text (`snapshots`, asked for alongside) is held. Resolves to false when the service
 * does not know the streamed action, so the caller can load piece by piece.
 */
export async function loadArticleBatched(
  docId: string,
  stillCurrent: () => boolean,
  snapshots: Promise<void>,
): Promise<boolean> {
  useChapterStore.getState().startLoad(docId);
  const draftsFrom = useParagraphDraftStore.getState().generation();
  const attachmentsFrom = useAttachmentStore.getState().generation();
  let reply: ArticleLoadReply;
  try {
    markOpening('open:load-sent');
    reply = await articleSource.open(docId);
    markOpening('open:load-parsed');
  } catch (err) {
    await snapshots;
    if (isUnknownAction(err, STREAMED_ACTION)) return false;
    throw err;
  }
  await snapshots;
  markOpening('open:snapshots-held');
  if (!stillCurrent()) return true;
  const { changedSince } = useParagraphDraftStore.getState();
  const paragraphs = keepChangedParagraphs(reply.paragraphs ?? {}, useParagraphStore.getState().paragraphsByChapter, (id) =>
    changedSince(docId, id, draftsFrom),
  );
  useChapterStore.getState().applyLoaded(docId, reply.chapters ?? []);
  useParagraphStore.getState().applyLoaded(docId, paragraphs);
  useParagraphDraftStore
    .getState()
    .applyFirstPages(
      docId,
      Object.values(paragraphs).flat(),
      reply.paragraphDrafts ?? {},
      draftsFrom,
      reply.paragraphVersionCounts,
    );
  useAttachmentStore.getState().applyLoaded(docId, reply.attachments ?? [], reply.attachmentDrafts ?? {}, attachmentsFrom);
  markOpening('open:stores-filled');
  return true;
}

/**
 * The article's unsaved text. When it cannot be read the article still opens, the writer is
 * told, and no paragraph or attachment opens for typing until a retry (`retryLoad` of the
 * editor) reads it: a keystroke's snapshot would write over text never offered.
 */
export async function loadSnapshotsOf(docId: string): Promise<void> {
  try {
    await loadDraftSnapshots(docId);
  } catch (err) {
    console.error('[loadSnapshots] failed', err);
    showErrorToast(t('editor.snapshotsLoadFailed'));
  }
}

/** Loads every paragraph list of `chapterIds`, then the first page of versions of each paragraph. */
export async function loadChapterContents(docId: string, chapterIds: string[], stillCurrent: () => boolean) {
  const { loadParagraphs } = useParagraphStore.getState();
  const { loadDrafts } = useParagraphDraftStore.getState();
  await runPool(chapterIds, (chapterId) => loadParagraphs(docId, chapterId), POOL_SIZE);
  if (!stillCurrent()) return;
  const held = useParagraphStore.getState().paragraphsByChapter;
  const pairs = chapterIds.flatMap((chapterId) => (held[chapterId] ?? []).map((p) => [chapterId, p.id] as const));
  await runPool(pairs, ([chapterId, paragraphId]) => loadDrafts(docId, chapterId, paragraphId), POOL_SIZE);
}

/** The piece-by-piece load, for a service without the batched action. */
export async function loadArticlePieceByPiece(docId: string, stillCurrent: () => boolean): Promise<void> {
  await useChapterStore.getState().loadChapters(docId);
  await useAttachmentStore.getState().loadAttachments(docId);
  if (!stillCurrent()) return;
  const chapterIds = useChapterStore.getState().chapters.map((c) => c.id);
  await loadChapterContents(docId, chapterIds, stillCurrent);
}

/** Makes sure each slot's attachment exists and its versions are held, one slot after the other. */
export async function loadSlots(docId: string, slotTypes: string[], stillCurrent: () => boolean) {
  const store = useAttachmentStore.getState();
  for (const type of slotTypes) {
    if (!stillCurrent()) return;
    await store.ensureAttachment(docId, type);
    await store.loadDrafts(docId, type);
  }
}
