import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useT } from '../../core/i18n';
import { LayoutShell } from '../../core/layout/LayoutShell';
import { useUiStore } from '../../core/layout/uiStore';
import { usePageQuery } from '../../core/router';
import { reportUnsaved, setCloseHandler } from '../../core/desktop/closeRequest';
import { setHomeHandler, setLeaveGuard, usePageKey } from '../../core/router';
import { client } from '../../core/rpc';
import { markOpening } from '../../core/timingMarks';
import { Spinner } from '../../core/ui/Spinner';
import { Button } from '../../core/ui/Button';
import { AiPanel } from '../../assistant/AiPanel';
import { resolvePlace, type NovelPlace } from '../../assistant/novelPlaces';
import { showErrorToast } from '../../core/ui/toast';
import { slotName } from '../../workspace/attachmentDisplayName';
import { CompareDialog } from '../../workspace/compare/CompareDialog';
import { compareTargetOf } from '../../workspace/compare/versionHistory';
import { EditorPanel } from '../../workspace/components/EditorPanel';
import { Sidebar } from '../../workspace/components/Sidebar';
import { UnsavedDialog } from '../../workspace/components/UnsavedDialog';
import { useAfterThisTask } from '../../workspace/hooks/useAfterThisTask';
import { useDraftManager } from '../../workspace/hooks/useDraftManager';
import { useUnsavedGuard } from '../../workspace/hooks/useUnsavedGuard';
import { useViewMode } from '../../workspace/hooks/useViewMode';
import { MatchMarker } from '../../workspace/search/MatchMarker';
import { buildReviewContext } from '../../workspace/session/reviewContext';
import { getLastView, saveLastView } from '../../workspace/session/lastView';
import { targetKeyOf } from '../../workspace/session/snapshots';
import { isStaleView, lastViewOf, restorableView } from '../../workspace/session/viewRestore';
import { useAttachmentStore } from '../../workspace/stores/attachmentStore';
import { useChapterStore } from '../../workspace/stores/chapterStore';
import { useEditorStatusStore } from '../../core/editorStatus';
import { useParagraphStore } from '../../workspace/stores/paragraphStore';
import { useReviewStore } from '../../workspace/stores/reviewStore';
import type { Article } from '../../workspace/types';
import '../../workspace/workspace.css';

/** Fetches the article record; `settled` tells that the answer (or its failure) is in. */
function useArticle(docId: string) {
  const [state, setState] = useState<{ docId: string; article: Article | null; settled: boolean }>({
    docId,
    article: null,
    settled: false,
  });
  useEffect(() => {
    setState({ docId, article: null, settled: false });
    if (!docId) return;
    let live = true;
    client
      .rpc<Article>('documents.get', { docId })
      .then((article) => live && setState({ docId, article, settled: true }))
      .catch((err) => {
        console.error('[loadDoc]', err);
        if (live) setState({ docId, article: null, settled: true });
      });
    return () => {
      live = false;
    };
  }, [docId]);
  const current = state.docId === docId ? state : { docId, article: null, settled: false };
  const setArticle = useCallback((article: Article) => setState((s) => ({ ...s, article })), []);
  return { ...current, setArticle };
}

export default function DocumentEditPage() {
  const t = useT();
  const docId = usePageQuery().docId ?? '';
  const { article, settled: articleSettled, setArticle } = useArticle(docId);
  const templates = useAttachmentStore((s) => s.templates);
  const ensureAttachment = useAttachmentStore((s) => s.ensureAttachment);

  useEffect(() => {
    useAttachmentStore.getState().loadTemplates().catch(() => {});
  }, []);

  // Until the article record is in, no template: attachments of the wrong template must not
  // be created for this article.
  const wantedTemplateId = article ? article.templateId || 'novel' : null;
  const template = useMemo(
    () => (wantedTemplateId ? (templates.find((tpl) => tpl.id === wantedTemplateId) ?? null) : null),
    [wantedTemplateId, templates],
  );

  const view = useViewMode({ docId, template, ensureAttachment });
  const dm = useDraftManager({
    docId,
    template,
    selection: view.selection,
    editingAttachmentId: view.editingAttachmentId,
    viewingChapterId: view.viewingChapterId,
    viewingFullText: view.viewingFullText,
  });
  const guard = useUnsavedGuard({
    dirty: dm.dirty,
    // Leaving stores the newest text: a save already running is awaited, then repeated if
    // the writer typed meanwhile.
    doSave: dm.saveLatest,
    switchToParagraph: view.switchToParagraph,
    switchToChapter: view.switchToChapter,
    switchToAttachment: view.switchToAttachment,
    switchToFullText: view.switchToFullText,
    selectDraft: dm.handleDraftSelect,
    deleteDraft: dm.handleDraftDelete,
    deleteDrafts: dm.handleDraftsDelete,
    discard: dm.discard,
    snapshotsSettled: dm.snapshotsSettled,
    isShown: (target) =>
      (target.type === 'paragraph' &&
        view.selection?.chapterId === target.chapterId &&
        view.selection.paragraphId === target.paragraphId) ||
      (target.type === 'attachment' && view.editingAttachmentId === target.attachmentType),
  });

  const { booting } = dm;
  useLayoutEffect(() => {
    if (!booting) markOpening('open:rendered');
  }, [booting]);
  const chapters = useChapterStore((s) => s.chapters);
  const paragraphsByChapter = useParagraphStore((s) => s.paragraphsByChapter);
  const shown = {
    selection: view.selection,
    editingAttachmentId: view.editingAttachmentId,
    viewingChapterId: view.viewingChapterId,
    viewingFullText: view.viewingFullText,
  };

  // No view once loaded: open the remembered one if it still exists, else the full text.
  // Waits for the article record, since an attachment view needs its template. Before paint,
  // so the frame after loading already shows the view instead of an empty editor.
  useLayoutEffect(() => {
    if (booting || !docId || !articleSettled || view.selectionContext) return;
    const target = restorableView(getLastView(docId), { chapters, paragraphsByChapter, template });
    if (target.type === 'paragraph') view.switchToParagraph(target.chapterId, target.paragraphId);
    else if (target.type === 'chapter') view.switchToChapter(target.chapterId);
    else if (target.type === 'attachment') void view.switchToAttachment(target.attachmentId);
    else view.switchToFullText();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [booting, docId, articleSettled, view.selectionContext, chapters, paragraphsByChapter, template]);

  // The paragraph or attachment the article was left on is shown as soon as it is held, before
  // the rest of the article; the rule above then finds a view and leaves it.
  const leftOn = dm.remembered;
  useLayoutEffect(() => {
    if (!booting || !leftOn || view.selectionContext) return;
    if (leftOn.type === 'paragraph') view.switchToParagraph(leftOn.chapterId, leftOn.paragraphId);
    else void view.switchToAttachment(leftOn.attachmentType);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [booting, leftOn, view.selectionContext]);

  // Remember each view shown once loaded.
  const remembered = lastViewOf(shown);
  const rememberedKey = JSON.stringify(remembered);
  useEffect(() => {
    if (!booting && docId && remembered) saveLastView(docId, remembered);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [booting, docId, rememberedKey]);

  // A shown paragraph or chapter that was deleted clears the view; the rule above takes over.
  const stale = !booting && isStaleView(shown, { chapters, paragraphsByChapter, template });
  useEffect(() => {
    if (stale) view.clearView();
  }, [stale, view]);

  // Title and breadcrumb.
  const articleTitle = article?.title ?? '';
  const chapterTitle = (id: string | undefined) => chapters.find((c) => c.id === id)?.title;
  let suffix: string | undefined;
  if (view.viewingFullText) suffix = t('sidebar.fulltext');
  else if (view.editingAttachmentId) suffix = slotName(template?.attachments, view.editingAttachmentId);
  else if (view.viewingChapterId) suffix = chapterTitle(view.viewingChapterId);
  else if (view.selection) suffix = chapterTitle(view.selection.chapterId);
  const title = suffix !== undefined ? `${articleTitle} - ${suffix}` : articleTitle || t('common.loading');
  useEffect(() => {
    useUiStore.getState().setBreadcrumb(title);
    document.title = title;
  }, [title]);
  useEffect(() => () => useUiStore.getState().setBreadcrumb(''), []);

  // Publish the editor's state; a page that is gone holds nothing unsaved.
  const { dirty, saving, doSave, saveLatest, discard } = dm;
  useEffect(() => {
    useEditorStatusStore.getState().syncEditorState(dirty, saving, saveLatest, discard);
  }, [dirty, saving, saveLatest, discard]);
  useEffect(() => () => useEditorStatusStore.getState().reset(), []);
  // The shell lets a shutdown or an installer go ahead at once only while nothing is unsaved.
  useEffect(() => reportUnsaved(dirty), [dirty]);
  useEffect(() => () => reportUnsaved(false), []);

  // The shell's close request: the typed text is written as a snapshot at once, then the guard
  // answers (close now, or ask first when the text is unsaved).
  const closeParts = useRef({ flush: dm.flushSnapshot, ask: guard.handleCloseRequest });
  closeParts.current = { flush: dm.flushSnapshot, ask: guard.handleCloseRequest };
  useEffect(
    () =>
      setCloseHandler(() => {
        closeParts.current.flush();
        closeParts.current.ask();
      }),
    [],
  );
  // Going home from the shell's menu or another page's logo passes the same guard, and so does
  // a move back in the browser's history (the fallback browser, a mouse's back button).
  const goHome = useRef(guard.handleGoHome);
  goHome.current = guard.handleGoHome;
  useEffect(() => setHomeHandler(() => void goHome.current()), []);
  const leaveBy = useRef(guard.handleLeave);
  leaveBy.current = guard.handleLeave;
  const pageKey = usePageKey();
  useEffect(() => setLeaveGuard(pageKey, (leave) => void leaveBy.current(leave)), [pageKey]);

  // Review hand-over: a new request saves unsaved text first, then raises the flag for the
  // assistant panel with the review context of that moment. Requests made before this article
  // was opened do not count.
  const [autoReview, setAutoReview] = useState(false);
  const [reviewContext, setReviewContext] = useState('');
  const reviewParts = useRef({ shown, content: dm.content, template });
  reviewParts.current = { shown, content: dm.content, template };
  const endAutoReview = useCallback(() => setAutoReview(false), []);
  const reviewSeq = useReviewStore((s) => s.seq);
  const rememberedSeq = useRef(useReviewStore.getState().seq);
  const dirtyNow = useRef(dirty);
  dirtyNow.current = dirty;
  useEffect(() => {
    rememberedSeq.current = useReviewStore.getState().seq;
    setAutoReview(false);
  }, [docId]);
  useEffect(() => {
    if (reviewSeq === 0 || reviewSeq === rememberedSeq.current || !docId) return;
    rememberedSeq.current = reviewSeq;
    void (async () => {
      if (dirtyNow.current && !(await saveLatest())) return;
      const parts = reviewParts.current;
      setReviewContext(buildReviewContext(parts.shown, parts.content, parts.template));
      setAutoReview(true);
    })();
  }, [reviewSeq, docId, saveLatest]);

  // A chapter or paragraph named by a whole-novel review, as the article is now.
  const { handleSelectChapter, handleSelectParagraph } = guard;
  const openPlace = useCallback(
    (place: NovelPlace) => {
      const found = resolvePlace(place, useChapterStore.getState().chapters, useParagraphStore.getState().paragraphsByChapter);
      if (!found) showErrorToast(t('novel.placeGone'));
      else if (found.paragraphId) handleSelectParagraph(found.chapterId, found.paragraphId);
      else handleSelectChapter(found.chapterId);
    },
    [t, handleSelectChapter, handleSelectParagraph],
  );

  // The assistant panel does not depend on the typed text: the same element lets React skip it
  // on every keystroke instead of redrawing the whole conversation.
  const activeDraftId = dm.activeCurrentDraftId;
  const aiRegion = useMemo(
    () => (
      <div className="ai-region" data-auto-review={autoReview || undefined}>
        <AiPanel
          docId={docId}
          selection={view.selection}
          reviewContext={reviewContext}
          editingAttachmentId={view.editingAttachmentId}
          viewingChapterId={view.viewingChapterId}
          viewingFullText={view.viewingFullText}
          currentDraftId={activeDraftId}
          autoReview={autoReview}
          onAutoReviewDone={endAutoReview}
          onOpenPlace={openPlace}
        />
      </div>
    ),
    [
      docId,
      view.selection,
      reviewContext,
      view.editingAttachmentId,
      view.viewingChapterId,
      view.viewingFullText,
      activeDraftId,
      autoReview,
      endAutoReview,
      openPlace,
    ],
  );

  // Until the article is in, only a view shown ahead of it (the remembered paragraph or
  // attachment) is drawn; the sidebar and the assistant wait. The editor keeps its place in the
  // layout when they arrive, so the text box being typed into is the same element throughout.
  const early = booting && view.selectionContext !== null;
  // The outline comes in a task of its own, after the view the writer looks at (and never while
  // booting, so not beside a view shown early either), and the assistant in the task after
  // that: drawn together they held the page for longer than a keystroke may wait. Until then
  // the outline's place says "loading", as while the article is on its way.
  const outlineShown = useAfterThisTask(!booting);
  const assistantShown = useAfterThisTask(outlineShown);
  // A failed opening is said where the article would be, with a way to try again; a paragraph
  // or attachment shown ahead of it stays as it is, so nothing being typed is taken away.
  const openFailed = dm.openFailure ? (
    <div className="article-open-failed" role="alert">
      <span>{dm.openFailure}</span>
      <div className="article-open-failed-actions">
        <Button variant="outline" size="sm" onClick={dm.retryOpen}>
          {t('common.retry')}
        </Button>
        <Button variant="ghost" size="sm" onClick={guard.handleGoHome}>
          {t('shell.home')}
        </Button>
      </div>
    </div>
  ) : null;
  if (booting && !early) {
    return (
      <LayoutShell
        variant="editor"
        editor={
          openFailed ?? (
            <div className="editor-booting">
              <Spinner />
              <span>{t('common.loading')}</span>
            </div>
          )
        }
      />
    );
  }

  const editingType = view.editingAttachmentId;
  return (
    <LayoutShell
      variant="editor"
      sidebar={
        !outlineShown ? (
          (openFailed ?? (
            <div className="sidebar-booting" role="status">
              <Spinner />
              <span>{t('common.loading')}</span>
            </div>
          ))
        ) : (
          <Sidebar
            docId={docId}
            article={article}
            template={template}
            selection={view.selection}
            viewingChapterId={view.viewingChapterId}
            viewingFullText={view.viewingFullText}
            editingAttachmentId={editingType}
            unsavedTargetKey={dirty ? targetKeyOf(view.selection, editingType) : ''}
            onGoHome={guard.handleGoHome}
            onSelectParagraph={guard.handleSelectParagraph}
            onSelectChapter={guard.handleSelectChapter}
            onSelectAttachment={guard.handleSelectAttachment}
            onSelectFullText={guard.handleSelectFullText}
            onArticleChange={setArticle}
          />
        )
      }
      editor={
        <EditorPanel
          editable={view.isEditable}
          hasView={view.selectionContext !== null}
          contentLoading={dm.contentLoading}
          loadFailure={dm.loadFailure}
          onRetryLoad={dm.retryLoad}
          replacing={dm.replacing}
          baseMoved={dm.baseMoved}
          onKeepMine={dm.keepMine}
          onTakeTheirs={dm.discard}
          content={dm.content}
          onChange={dm.handleChange}
          displayContent={dm.displayContent}
          attachmentType={editingType}
          attachmentName={editingType ? slotName(template?.attachments, editingType) : ''}
          drafts={dm.activeDrafts}
          currentDraftId={dm.activeCurrentDraftId}
          hasMore={dm.activeDraftsHasMore}
          onSelectDraft={guard.handleSelectDraft}
          onDeleteDraft={guard.handleDeleteDraft}
          onDeleteDrafts={guard.handleDeleteDrafts}
          onExpandDrafts={dm.handleDraftsExpand}
          dirty={dirty}
          saving={saving}
          onSave={doSave}
          viewTitle={view.viewingFullText ? t('sidebar.fulltext') : (chapterTitle(view.viewingChapterId ?? undefined) ?? '')}
          viewKey={view.viewingFullText ? 'fulltext' : `chapter:${view.viewingChapterId ?? ''}`}
        />
      }
      ai={!assistantShown ? <div className="ai-region" /> : aiRegion}
    >
      <UnsavedDialog
        open={guard.showUnsavedDialog}
        closing={guard.closing}
        onCancel={guard.handleUnsavedCancel}
        onDiscard={guard.handleUnsavedDiscard}
        onSave={guard.handleUnsavedSave}
      />
      <CompareDialog
        target={compareTargetOf(docId, view.selection, editingType)}
        currentDraftId={dm.activeCurrentDraftId}
        dirty={dirty}
      />
      <MatchMarker
        targetKey={dm.textKey}
        content={dm.content}
        loading={dm.contentLoading || dm.loadFailed}
      />
    </LayoutShell>
  );
}

export { DocumentEditPage };
