import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { t } from '../../core/i18n';
import { showErrorToast, showToast } from '../../core/ui/toast';
import { getCurrentDraft } from '../../core/ui/utils';
import { useAttachmentStore } from '../stores/attachmentStore';
import { useChapterStore } from '../stores/chapterStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { useParagraphStore } from '../stores/paragraphStore';
import { runPool } from '../session/runPool';
import { clearDraftSnapshot, getDraftSnapshot, saveDraftSnapshot, targetKeyOf } from '../session/snapshots';
import {
  chapterText,
  composeAttachmentContext,
  composeFullText,
  composeReviewContext,
  paragraphText,
  type ReviewView,
} from '../session/composeTexts';
import type { Template, Version } from '../types';
import type { ParagraphSelection } from './useViewMode';

const SNAPSHOT_DELAY_MS = 500;
const BOOTING = Symbol('booting');
const EMPTY_LIST: never[] = [];
const EMPTY_MAP: Record<string, never> = {};
function orEmpty<T, E>(value: T | typeof BOOTING, empty: E): T | E {
  return value === BOOTING ? empty : value;
}
const POOL_SIZE = 5;

export interface DraftManagerOptions {
  docId: string;
  template: Template | null | undefined;
  selection: ParagraphSelection | null;
  editingAttachmentId: string | null;
  viewingChapterId: string | null;
  viewingFullText: boolean;
}

interface PendingSnapshot {
  docId: string;
  key: string;
  text: string;
}

/** Loads every paragraph list of `chapterIds`, then the first page of versions of each paragraph. */
async function loadChapterContents(docId: string, chapterIds: string[], stillCurrent: () => boolean) {
  const { loadParagraphs } = useParagraphStore.getState();
  const { loadDrafts } = useParagraphDraftStore.getState();
  await runPool(chapterIds, (chapterId) => loadParagraphs(docId, chapterId), POOL_SIZE);
  if (!stillCurrent()) return;
  const held = useParagraphStore.getState().paragraphsByChapter;
  const pairs = chapterIds.flatMap((chapterId) => (held[chapterId] ?? []).map((p) => [chapterId, p.id] as const));
  await runPool(pairs, ([chapterId, paragraphId]) => loadDrafts(docId, chapterId, paragraphId), POOL_SIZE);
}

/** Loads the attachments of the template's slots, one slot after the other. */
async function loadSlots(docId: string, slotTypes: string[], stillCurrent: () => boolean) {
  const store = useAttachmentStore.getState();
  for (const type of slotTypes) {
    if (!stillCurrent()) return;
    await store.ensureAttachment(docId, type);
    await store.loadDrafts(docId, type);
  }
}

/**
 * The editor session: loads the article, holds the text being edited, protects unsaved text
 * with local snapshots, saves it as new versions and composes the read-only texts.
 */
export function useDraftManager(options: DraftManagerOptions) {
  const { docId, template, selection, editingAttachmentId, viewingChapterId, viewingFullText } = options;

  const [booting, setBooting] = useState(true);
  // While the article loads, every reply changes a store; nothing is shown from them until the
  // load is over, so the session ignores them and reads the stores once when booting ends.
  const whenBooted = <T,>(value: T): T | typeof BOOTING => (booting ? BOOTING : value);
  const chapters = orEmpty(useChapterStore((s) => whenBooted(s.chapters)), EMPTY_LIST);
  const paragraphsByChapter = orEmpty(useParagraphStore((s) => whenBooted(s.paragraphsByChapter)), EMPTY_MAP);
  const draftsByParagraph = orEmpty(useParagraphDraftStore((s) => whenBooted(s.draftsByParagraph)), EMPTY_MAP);
  const hasMoreByParagraph = orEmpty(useParagraphDraftStore((s) => whenBooted(s.hasMoreByParagraph)), EMPTY_MAP);
  const attachments = orEmpty(useAttachmentStore((s) => whenBooted(s.attachments)), EMPTY_MAP);
  const draftsByAttachment = orEmpty(useAttachmentStore((s) => whenBooted(s.draftsByAttachment)), EMPTY_MAP);
  const hasMoreByAttachment = orEmpty(useAttachmentStore((s) => whenBooted(s.hasMoreByAttachment)), EMPTY_MAP);

  const [content, setContent] = useState('');
  const [dirty, setDirtyState] = useState(false);
  const [saving, setSaving] = useState(false);
  const [contentLoading, setContentLoading] = useState(false);

  // Set while the editor holds text the user typed or a restored snapshot: store changes must
  // not overwrite it.
  const heldText = useRef(false);
  const loadedChapters = useRef(new Set<string>());
  const bootedDocId = useRef<string | null>(null);
  const bootRun = useRef(0);
  const pending = useRef<PendingSnapshot | null>(null);
  const snapshotTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const attachmentType = editingAttachmentId;
  const targetKey = targetKeyOf(selection, attachmentType);

  // ---- derived records -------------------------------------------------------------------
  const selectedParagraph = selection
    ? paragraphsByChapter[selection.chapterId]?.find((p) => p.id === selection.paragraphId)
    : undefined;
  const selectedDrafts = selection ? draftsByParagraph[selection.paragraphId] : undefined;
  const currentDraft: Version | undefined =
    selectedParagraph && selectedParagraph.currentDraftId
      ? getCurrentDraft(selectedDrafts ?? [], selectedParagraph.currentDraftId)
      : undefined;
  const currentAttachment = attachmentType ? attachments[attachmentType] : undefined;
  const currentAttachmentDraft: Version | undefined = currentAttachment
    ? getCurrentDraft(draftsByAttachment[currentAttachment.type] ?? [], currentAttachment.currentDraftId)
    : undefined;
  const activeDrafts: Version[] = attachmentType
    ? (draftsByAttachment[attachmentType] ?? [])
    : selection
      ? (selectedDrafts ?? [])
      : [];
  const activeCurrentDraftId = (attachmentType ? currentAttachmentDraft?.id : currentDraft?.id) ?? '';
  const activeDraftsHasMore = attachmentType
    ? !!hasMoreByAttachment[attachmentType]
    : selection
      ? !!hasMoreByParagraph[selection.paragraphId]
      : false;

  // Everything the callbacks need, read at call time so the callbacks can stay stable.
  const latest = useRef({ docId, template, selection, attachmentType, targetKey, content, dirty, activeCurrentDraftId });
  latest.current = { docId, template, selection, attachmentType, targetKey, content, dirty, activeCurrentDraftId };

  const setDirty = useCallback((flag: boolean) => {
    latest.current.dirty = flag;
    setDirtyState(flag);
  }, []);
  const replaceContent = (text: string) => {
    latest.current.content = text;
    setContent(text);
  };

  // ---- snapshots -------------------------------------------------------------------------
  const flushSnapshot = useCallback(() => {
    if (snapshotTimer.current) clearTimeout(snapshotTimer.current);
    snapshotTimer.current = null;
    const snap = pending.current;
    pending.current = null;
    if (snap && snap.docId) saveDraftSnapshot(snap.docId, snap.key, snap.text);
  }, []);

  useEffect(() => {
    window.addEventListener('pagehide', flushSnapshot);
    window.addEventListener('beforeunload', flushSnapshot);
    return () => {
      window.removeEventListener('pagehide', flushSnapshot);
      window.removeEventListener('beforeunload', flushSnapshot);
      flushSnapshot();
    };
  }, [flushSnapshot]);

  // ---- loading the article ---------------------------------------------------------------
  useEffect(() => {
    if (!docId) return;
    const run = ++bootRun.current;
    if (bootedDocId.current !== docId) setBooting(true);
    loadedChapters.current = new Set();
    const templateAtStart = latest.current.template;
    const superseded = () => bootRun.current !== run;
    const stillCurrent = () => !superseded() && useChapterStore.getState().docId === docId;

    (async () => {
      try {
        await useChapterStore.getState().loadChapters(docId);
        await useAttachmentStore.getState().loadAttachments(docId);
        if (!stillCurrent()) return;
        const chapterIds = useChapterStore.getState().chapters.map((c) => c.id);
        for (const id of chapterIds) loadedChapters.current.add(id);
        await loadChapterContents(docId, chapterIds, stillCurrent);
        if (templateAtStart && stillCurrent()) {
          await loadSlots(docId, templateAtStart.attachments.map((s) => s.type), stillCurrent);
        }
        if (superseded()) return;
        bootedDocId.current = docId;
        setBooting(false);
      } catch (err) {
        console.error('[boot] failed to load document', err);
        if (superseded()) return;
        setBooting(false);
        showErrorToast(t('error.loadFailed'));
      }
    })();

    return () => {
      // The text typed for this article is kept under this article.
      flushSnapshot();
      bootRun.current++;
    };
  }, [docId, flushSnapshot]);

  // A template that becomes known (or changes) after booting: make sure its attachments exist.
  const templateId = template?.id;
  useEffect(() => {
    if (booting || !docId || !template) return;
    const missing = template.attachments
      .map((s) => s.type)
      .filter((type) => !(type in useAttachmentStore.getState().draftsByAttachment));
    if (missing.length === 0) return;
    const stillCurrent = () => useAttachmentStore.getState().docId === docId;
    loadSlots(docId, missing, stillCurrent).catch((err) => console.error('[loadSlots]', err));
    // Only a change of the template's identity matters, not a new object for the same one.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [booting, docId, templateId]);

  // Chapters created after booting get their paragraphs and versions loaded.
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
    ).catch(() => {
      // Counts of such a chapter stay hidden; opening one of its paragraphs retries.
    });
  }, [booting, docId, chapters]);

  // The selected paragraph's versions are asked for again on every selection.
  const selChapterId = selection?.chapterId;
  const selParagraphId = selection?.paragraphId;
  useEffect(() => {
    if (!docId || !selChapterId || !selParagraphId) return;
    useParagraphDraftStore
      .getState()
      .loadDrafts(docId, selChapterId, selParagraphId)
      .catch(() => {
        const sel = latest.current.selection;
        if (latest.current.docId !== docId || sel?.chapterId !== selChapterId || sel?.paragraphId !== selParagraphId) {
          return;
        }
        setContentLoading(false);
        showErrorToast(t('error.loadFailed'));
      });
  }, [docId, selChapterId, selParagraphId]);

  // ---- the editor text -------------------------------------------------------------------
  const lastTarget = useRef<string | null>(null);
  const selectedDraftsHeld = selection ? selection.paragraphId in draftsByParagraph : true;
  const baseText = (attachmentType ? currentAttachmentDraft?.content : currentDraft?.content) ?? '';
  const baseVersion = attachmentType ? currentAttachmentDraft : currentDraft;
  // Before paint, so a newly opened target never shows the previous target's text.
  useLayoutEffect(() => {
    const fullTarget = `${docId}\n${targetKey}`;
    const changed = fullTarget !== lastTarget.current;
    lastTarget.current = fullTarget;
    if (changed) {
      flushSnapshot();
      heldText.current = false;
      setDirty(false);
    } else if (heldText.current) {
      return;
    }
    if (!selectedDraftsHeld) {
      if (changed) {
        replaceContent('');
        setContentLoading(true);
      }
      return;
    }
    if (changed && targetKey && docId) {
      const snap = getDraftSnapshot(docId, targetKey);
      if (snap) {
        const versionTime = baseVersion ? Date.parse(baseVersion.timeCreated) : NaN;
        if (versionTime > snap.updatedAt) {
          clearDraftSnapshot(docId, targetKey);
        } else if (snap.content !== baseText) {
          replaceContent(snap.content);
          setDirty(true);
          heldText.current = true;
          setContentLoading(false);
          showToast(t('editor.draftRestored'));
          return;
        }
      }
    }
    replaceContent(baseText);
    setContentLoading(false);
    // Runs on the target and on the versions that make up its text; `baseVersion` follows them.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [docId, targetKey, selectedDraftsHeld, baseText, baseVersion?.id, draftsByParagraph, draftsByAttachment]);

  const handleChange = useCallback(
    (text: string) => {
      replaceContent(text);
      setDirty(true);
      heldText.current = true;
      const { docId: id, targetKey: key } = latest.current;
      if (!key) return;
      pending.current = { docId: id, key, text };
      if (snapshotTimer.current) clearTimeout(snapshotTimer.current);
      snapshotTimer.current = setTimeout(flushSnapshot, SNAPSHOT_DELAY_MS);
    },
    [flushSnapshot, setDirty],
  );

  // ---- saving ----------------------------------------------------------------------------
  const doSave = useCallback(async (): Promise<boolean> => {
    const { docId: id, dirty: isDirty, content: text, attachmentType: type, selection: sel, targetKey: key } =
      latest.current;
    if (!id || !isDirty) return false;
    // A snapshot waiting to be written holds this very text; the save supersedes it.
    if (pending.current?.key === key) {
      if (snapshotTimer.current) clearTimeout(snapshotTimer.current);
      snapshotTimer.current = null;
      pending.current = null;
    }
    setSaving(true);
    try {
      if (type) await useAttachmentStore.getState().createDraft(id, type, text);
      else if (sel) await useParagraphDraftStore.getState().createDraft(id, sel.chapterId, sel.paragraphId, text);
      else return false;
      if (key) clearDraftSnapshot(id, key);
      if (latest.current.content === text) {
        setDirty(false);
        heldText.current = false;
      }
      return true;
    } catch (err) {
      console.error('[doSave] failed', err);
      showErrorToast(t('error.saveFailed'));
      return false;
    } finally {
      setSaving(false);
    }
  }, [setDirty]);

  // ---- versions --------------------------------------------------------------------------
  const handleDraftSelect = useCallback(
    async (version: Version) => {
      const { docId: id, content: before, attachmentType: type, selection: sel, activeCurrentDraftId: current } =
        latest.current;
      if (!id) return;
      setDirty(false);
      heldText.current = false;
      replaceContent(version.content);
      if (version.id === current) return;
      try {
        if (type) await useAttachmentStore.getState().switchDraft(id, type, version.id);
        else if (sel) await useParagraphStore.getState().updateParagraphDraftId(id, sel.chapterId, sel.paragraphId, version.id);
      } catch (err) {
        console.error('[handleDraftSelect]', err);
        replaceContent(before);
        setDirty(true);
        heldText.current = true;
      }
    },
    [setDirty],
  );

  const deleteOne = (versionId: string) => {
    const { docId: id, attachmentType: type, selection: sel } = latest.current;
    if (type) return useAttachmentStore.getState().deleteDraft(id, type, versionId);
    if (sel) return useParagraphDraftStore.getState().deleteDraft(id, sel.chapterId, sel.paragraphId, versionId);
    return Promise.resolve();
  };
  const dropHeldText = () => {
    setDirty(false);
    heldText.current = false;
  };

  const handleDraftDelete = useCallback(async (versionId: string) => {
    const wasCurrent = versionId === latest.current.activeCurrentDraftId;
    await deleteOne(versionId);
    if (wasCurrent) dropHeldText();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const handleDraftsDelete = useCallback(async (versionIds: string[]) => {
    if (versionIds.length === 0) return;
    const current = latest.current.activeCurrentDraftId;
    for (const id of versionIds) await deleteOne(id);
    if (versionIds.includes(current)) dropHeldText();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const handleDraftsExpand = useCallback(() => {
    const { docId: id, attachmentType: type, selection: sel } = latest.current;
    if (!id) return Promise.resolve();
    if (type) return useAttachmentStore.getState().expandDrafts(id, type);
    if (sel) return useParagraphDraftStore.getState().expandDrafts(id, sel.chapterId, sel.paragraphId);
    return Promise.resolve();
  }, []);

  // ---- composed texts --------------------------------------------------------------------
  // Composed only after booting: during the load every version reply changes the maps, and
  // rebuilding a long article's text on each of them would stall the page.
  const emptyText = t('common.empty');
  const fullTextContent = useMemo(
    () => (booting ? '' : composeFullText(chapters, paragraphsByChapter, draftsByParagraph, emptyText)),
    [booting, chapters, paragraphsByChapter, draftsByParagraph, emptyText],
  );
  const chapterPreviewContent = useMemo(
    () => (viewingChapterId ? chapterText(paragraphsByChapter[viewingChapterId], draftsByParagraph) : ''),
    [viewingChapterId, paragraphsByChapter, draftsByParagraph],
  );
  const attachmentContext = useMemo(
    () => composeAttachmentContext(template, attachments, draftsByAttachment),
    [template, attachments, draftsByAttachment],
  );
  const previousParagraphs = useMemo(() => {
    if (!selection) return [];
    const list = paragraphsByChapter[selection.chapterId] ?? [];
    const index = list.findIndex((p) => p.id === selection.paragraphId);
    return list.slice(0, Math.max(index, 0)).map((p) => paragraphText(p, draftsByParagraph));
  }, [selection, paragraphsByChapter, draftsByParagraph]);

  const reviewView: ReviewView = viewingFullText
    ? { kind: 'fulltext', fullText: fullTextContent }
    : attachmentType
      ? { kind: 'other', editorText: content }
      : viewingChapterId
        ? { kind: 'chapter', chapterText: chapterPreviewContent }
        : selection
          ? { kind: 'paragraph', previousParagraphs, editorText: content }
          : { kind: 'other', editorText: content };
  const reviewContext = composeReviewContext(attachmentContext, reviewView);

  const displayContent = viewingFullText ? fullTextContent : viewingChapterId ? chapterPreviewContent : content;

  return {
    chapters,
    paragraphsByChapter,
    attachments,
    template,
    booting,
    contentLoading,
    content,
    saving,
    dirty,
    setDirty,
    currentDraft,
    currentAttachment,
    currentAttachmentDraft,
    fullTextContent,
    chapterPreviewContent,
    reviewContext,
    displayContent,
    activeDrafts,
    activeCurrentDraftId,
    activeDraftsHasMore,
    handleDraftsExpand,
    doSave,
    handleDraftSelect,
    handleDraftDelete,
    handleDraftsDelete,
    handleChange,
  };
}

export type DraftManager = ReturnType<typeof useDraftManager>;
