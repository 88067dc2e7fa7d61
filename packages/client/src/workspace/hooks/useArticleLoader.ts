import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { t } from '../../core/i18n';
import { StreamRecordError } from '../../core/lineRecords';
import { useAttachmentStore } from '../stores/attachmentStore';
import { useChapterStore } from '../stores/chapterStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { useParagraphStore } from '../stores/paragraphStore';
import { runPool } from '../session/runPool';
import {
  loadArticleBatched,
  loadArticlePieceByPiece,
  loadChapterContents,
  loadSlots,
  loadSnapshotsOf,
} from '../session/articleLoader';
import { getLastView } from '../session/lastView';
import { loadRememberedView, type RememberedView } from '../session/rememberedView';
import type { Template } from '../types';

const POOL_SIZE = 5;

/** Where opening the article stands; a failed opening stays not-in until it is tried again. */
type OpenPhase = { kind: 'loading' } | { kind: 'in' } | { kind: 'failed'; message: string };

export interface ArticleLoad {
  /** The whole article is not in the stores yet (also after a failed opening). */
  booting: boolean;
  /** Why opening the article failed, said so the writer can act on it; null otherwise. */
  openFailure: string | null;
  /** Opens the article again after a failure. */
  retryOpen: () => void;
  /**
   * While booting: the paragraph or attachment the article was left on, once its text and
   * versions are held (loaded ahead of the rest), so it can be shown and typed into before the
   * rest arrives.
   */
  remembered: RememberedView | null;
}

/**
 * Loads the article into the stores and says when it is in (`booting`); the paragraph or
 * attachment it was left on comes first (`remembered`). After that it keeps the stores complete: the template's
 * attachment slots once the template is known, the contents of chapters created meanwhile and
 * the versions of new paragraphs.
 */
export function useArticleLoader(docId: string, template: Template | null | undefined): ArticleLoad {
  const [phase, setPhase] = useState<OpenPhase>({ kind: 'loading' });
  const [attempt, setAttempt] = useState(0);
  const booting = phase.kind !== 'in';
  const [remembered, setRemembered] = useState<{ docId: string; view: RememberedView } | null>(null);
  const bootedDocId = useRef<string | null>(null);
  const bootRun = useRef(0);
  const loadedChapters = useRef(new Set<string>());

  // Before paint: the requests leave as the page is first drawn, not a frame later.
  useLayoutEffect(() => {
    if (!docId) return;
    const run = ++bootRun.current;
    if (bootedDocId.current !== docId) setPhase({ kind: 'loading' });
    loadedChapters.current = new Set();
    const superseded = () => bootRun.current !== run;
    const stillCurrent = () => !superseded() && useChapterStore.getState().docId === docId;

    // The unsaved text comes before any text is shown, so no target can open before its
    // snapshot is held.
    useChapterStore.getState().startLoad(docId);
    const snapshots = loadSnapshotsOf(docId);
    if (bootedDocId.current !== docId) {
      void loadRememberedView(docId, getLastView(docId), snapshots, stillCurrent).then((view) => {
        if (view && stillCurrent()) setRemembered({ docId, view });
      });
    }
    (async () => {
      try {
        if (!(await loadArticleBatched(docId, stillCurrent, snapshots))) await loadArticlePieceByPiece(docId, stillCurrent);
        if (!stillCurrent()) return;
        for (const c of useChapterStore.getState().chapters) loadedChapters.current.add(c.id);
        bootedDocId.current = docId;
        setPhase({ kind: 'in' });
      } catch (err) {
        console.error('[boot] failed to load document', err);
        if (superseded()) return;
        // Not shown as an empty article: the page says what happened and offers to try again.
        // A reply cut short or failing part-way says what to do.
        setPhase({ kind: 'failed', message: err instanceof StreamRecordError ? err.message : t('error.loadFailed') });
      }
    })();
    return () => {
      bootRun.current++;
    };
  }, [docId, attempt]);
  const retryOpen = useCallback(() => setAttempt((n) => n + 1), []);

  // The template's slots, once both the article and its template are known: each slot whose
  // versions are not held gets its attachment and its first page of versions.
  const templateId = template?.id;
  useEffect(() => {
    if (booting || !docId || !template) return;
    const held = useAttachmentStore.getState().draftsByAttachment;
    const missing = template.attachments.map((s) => s.type).filter((type) => !(type in held));
    if (missing.length === 0) return;
    const stillCurrent = () => useAttachmentStore.getState().docId === docId;
    loadSlots(docId, missing, stillCurrent).catch((err) => console.error('[loadSlots]', err));
    // Only a change of the template's identity matters, not a new object for the same one.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [booting, docId, templateId]);

  // Chapters created after booting get their paragraphs and versions loaded.
  const chapters = useChapterStore((s) => s.chapters);
  useEffect(() => {
    if (booting || !docId || useChapterStore.getState().docId !== docId) return;
    const fresh = chapters.map((c) => c.id).filter((id) => !loadedChapters.current.has(id));
    if (fresh.length === 0) return;
    for (const id of fresh) loadedChapters.current.add(id);
    const stillCurrent = () => useChapterStore.getState().docId === docId;
    runPool(
      fresh,
      (chapterId) => (stillCurrent() ? loadChapterContents(docId, [chapterId], stillCurrent) : Promise.resolve()),
      POOL_SIZE,
    ).catch((err) => {
      // Counts of such a chapter stay hidden; opening one of its paragraphs retries.
      console.error('[loadChapterContents]', err);
    });
  }, [booting, docId, chapters]);

  // Paragraphs created after booting get their version list, which their counts wait for.
  const paragraphsByChapter = useParagraphStore((s) => s.paragraphsByChapter);
  useEffect(() => {
    if (booting || !docId || useParagraphStore.getState().docId !== docId) return;
    const { loadDrafts, draftsByParagraph: held } = useParagraphDraftStore.getState();
    for (const [chapterId, list] of Object.entries(paragraphsByChapter)) {
      for (const p of list) {
        // The store logs a failed load; that count stays hidden and the next change of the
        // outline retries it.
        if (!(p.id in held)) loadDrafts(docId, chapterId, p.id).catch(() => {});
      }
    }
  }, [booting, docId, paragraphsByChapter]);

  return {
    booting,
    openFailure: phase.kind === 'failed' ? phase.message : null,
    retryOpen,
    remembered: booting && remembered?.docId === docId ? remembered.view : null,
  };
}
