import { useCallback, useEffect, useMemo, useRef } from 'react';
import { eventBus } from '../core/bus';
import { client } from '../core/rpc';
import { useT } from '../core/i18n';
import { useIsMobile } from '../core/layout/useIsMobile';
import { SlotHost } from '../core/plugins/SlotHost';
import { Icon } from '../core/ui/Icon';
import { LocalLinkContext, type LocalLinkOpener } from '../core/ui/Markdown';
import { showErrorToast } from '../core/ui/toast';
import { cn } from '../core/ui/utils';
import { Textarea } from '../workspace/components/Textarea';
import { useReviewStore } from '../workspace/stores/reviewStore';
import { useChatControlStore } from './chatControlStore';
import { ConversationTabs } from './ConversationTabs';
import { listKey, useConversationStore } from './conversationStore';
import { MessageList } from './MessageList';
import { AnswerLinksContext } from './AnswerBubble';
import { parsePlace, placeIn, readOrderOf, type NovelPlace } from './novelPlaces';
import { NovelReviewBar } from './NovelReviewBar';
import type { Conversation, Turn } from './types';
import { useChatSession } from './useChatSession';
import { useNovelReview, type FinalOutcome } from './useNovelReview';
import { useStickToBottom } from './useStickToBottom';
import { viewTarget } from './viewTarget';
import './assistant.css';

export const QUESTION_MAX_LENGTH = 50000;

export interface AiPanelProps {
  docId: string;
  selection: { chapterId: string; paragraphId: string } | null;
  /** The text a review of the current view would discuss. */
  reviewContext: string;
  editingAttachmentId: string | null;
  viewingChapterId: string | null;
  viewingFullText: boolean;
  /** Current version of the shown paragraph or attachment, "" when none. */
  currentDraftId: string;
  /** Raised by the page when the Review button asks for a review. */
  autoReview: boolean;
  onAutoReviewDone: () => void;
  /** Opens in the editor a chapter or paragraph that a whole-novel review names. */
  onOpenPlace?: (place: NovelPlace) => void;
}

const NO_CONVERSATIONS: Conversation[] = [];
const NO_TURNS: Turn[] = [];

/** The assistant beside the editor: conversation tabs, chat bubbles, streamed answers, input. */
export function AiPanel(props: AiPanelProps) {
  const t = useT();
  const isMobile = useIsMobile();
  const { docId, selection, editingAttachmentId, viewingChapterId, viewingFullText } = props;
  const target = useMemo(
    () => viewTarget({ docId, selection, editingAttachmentId, viewingChapterId, viewingFullText }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [docId, selection?.chapterId, selection?.paragraphId, editingAttachmentId, viewingChapterId, viewingFullText],
  );
  const versionId = target.versioned && props.currentDraftId ? props.currentDraftId : undefined;
  const key = listKey(target.parentId, versionId);

  const endRef = useRef<HTMLDivElement>(null);
  const { stick, follow } = useStickToBottom(endRef);
  const onRequestStart = useCallback(() => {
    stick.current = true;
  }, [stick]);
  const chapterOrder = useCallback(
    () => client.rpc<{ id: string }[]>('chapters.list', { docId }).then((chapters) => chapters.map((c) => c.id)),
    [docId],
  );
  const session = useChatSession({ docId, target, versionId, chapterOrder }, onRequestStart);
  // The operations are stable across renders; the session object itself is not.
  const { activeConvId, setActiveConvId, setError, sendRequest, handleAbort, stopConversation, createConversationForView, isRunning } =
    session;

  const listed = useConversationStore((s) => (s.docId === docId ? s.conversations[key] : undefined)) ?? NO_CONVERSATIONS;
  const { closing } = session;
  const conversations = useMemo(
    () => (closing.size === 0 ? listed : listed.filter((c) => !closing.has(c.id))),
    [listed, closing],
  );
  const turns = useConversationStore((s) => (activeConvId && s.docId === docId ? s.turns[activeConvId] : undefined)) ?? NO_TURNS;
  const stream = activeConvId ? session.streams[activeConvId] : undefined;
  const streaming = Boolean(stream?.streaming);

  // Follow the view: its conversations are loaded; another thing (not another version of the
  // same one) starts with nothing active and no error, and without jumping to the bottom.
  const shownView = useRef<{ parentId: string; type: string } | null>(null);
  const skipNextScroll = useRef(false);
  useEffect(() => {
    if (!docId) return;
    const prev = shownView.current;
    if (!prev || prev.parentId !== target.parentId || prev.type !== target.type) {
      shownView.current = { parentId: target.parentId, type: target.type };
      setActiveConvId(null);
      setError('');
      skipNextScroll.current = true;
    }
    useConversationStore.getState().loadConversations(docId, target.parentId, target.type, versionId).catch(() => {});
  }, [docId, target.parentId, target.type, versionId, setActiveConvId, setError]);

  // The active conversation is always one of the list: the first unless one was chosen.
  useEffect(() => {
    if (activeConvId && !conversations.some((c) => c.id === activeConvId)) setActiveConvId(conversations[0]?.id ?? null);
    else if (!activeConvId && conversations.length > 0) setActiveConvId(conversations[0].id);
  }, [conversations, activeConvId, setActiveConvId]);

  useEffect(() => {
    if (activeConvId) useConversationStore.getState().loadTurns(docId, activeConvId).catch(() => {});
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [activeConvId]);

  // Stay at the bottom while text arrives, except right after a change of view and when a
  // stream has just ended (its reloaded turn takes the bubble's place).
  const wasStreaming = useRef(false);
  useEffect(() => {
    const justEnded = wasStreaming.current && !streaming;
    wasStreaming.current = streaming;
    if (skipNextScroll.current) {
      skipNextScroll.current = false;
      return;
    }
    if (!justEnded) follow();
  }, [turns, stream?.content, stream?.thinking, streaming, follow]);

  // The input lives in the shared store, so a question typed but not sent survives a change of
  // view or article, and other components can send or stop.
  const input = useChatControlStore((s) => s.input);
  const setInput = useChatControlStore((s) => s.setInput);
  const placeholder = t(target.reviewType === 'paragraph' ? 'ai.reviewPlaceholder' : 'ai.questionPlaceholder');
  useEffect(() => {
    useChatControlStore.getState().setPlaceholder(placeholder);
  }, [placeholder]);

  const handleSend = useCallback(() => {
    const typed = useChatControlStore.getState().input;
    const question = typed.trim();
    if (!question || isRunning(activeConvId)) return;
    setError('');
    useChatControlStore.getState().setInput('');
    void sendRequest({ kind: 'message', question }).then((stored) => {
      // A question that never reached the service goes back into the box for another try,
      // unless the writer has begun a new one meanwhile.
      const control = useChatControlStore.getState();
      if (!stored && control.input === '') control.setInput(typed);
    });
  }, [isRunning, sendRequest, activeConvId, setError]);
  useEffect(() => {
    useChatControlStore.getState().registerControls({ send: handleSend, abort: handleAbort });
  });

  // Automatic review from the editor's Review button, one at a time until it holds its place in
  // the stream queue (the writer may ask for the next one while it streams); each gets its own
  // conversation (and tab).
  const latest = useRef(props);
  latest.current = props;
  const reviewing = useRef(false);
  useEffect(() => {
    if (!props.autoReview || reviewing.current) return;
    reviewing.current = true;
    void (async () => {
      try {
        if (latest.current.reviewContext === '') {
          eventBus.emit('review:failed', {});
          return;
        }
        const question = t('ai.reviewRequest');
        const focus = useReviewStore.getState().consumeFocus() ?? undefined;
        let conv: Conversation;
        try {
          conv = await createConversationForView();
        } catch (err) {
          console.error('[AiPanel] auto submit failed', err);
          showErrorToast(t('error.aiRequest'));
          return;
        }
        setActiveConvId(conv.id);
        await new Promise<void>((submitted) => {
          // Also when it ends before reaching the queue (a failure, a busy conversation).
          void sendRequest({ kind: 'message', question, hidden: true, convId: conv.id, focus, review: true, onSubmitted: submitted }).finally(
            submitted,
          );
        });
      } finally {
        reviewing.current = false;
        latest.current.onAutoReviewDone();
      }
    })();
  }, [props.autoReview, t, createConversationForView, sendRequest, setActiveConvId]);

  // The whole-novel review: its last step is a chat turn in the full text's conversations.
  const novelConv = useRef<string | null>(null);
  const runFinal = useCallback(async (): Promise<FinalOutcome> => {
    const conv = await useConversationStore.getState().createConversation(docId, 'casual', docId);
    novelConv.current = conv.id;
    if (latest.current.viewingFullText) setActiveConvId(conv.id);
    return new Promise<FinalOutcome>((ended) => {
      const question = t('ai.novelReviewRequest');
      void sendRequest({ kind: 'message', question, hidden: true, convId: conv.id, reviewType: 'novel', onEnded: ended }).finally(() =>
        ended({ outcome: 'failed', error: t('ai.requestFailed') }),
      );
    });
  }, [docId, t, sendRequest, setActiveConvId]);
  const stopFinal = useCallback(() => stopConversation(novelConv.current), [stopConversation]);
  const novel = useNovelReview({ docId, measuring: target.reviewType === 'fulltext', runFinal, stopFinal });
  const novelRunning = novel.state.phase === 'reading' || novel.state.phase === 'final';

  // Chapters and paragraphs named by such a review open in the editor: the chapters it read,
  // where its answer kept their order, else those at the same positions now.
  const linksFor = useCallback(
    (answerId: string | null): LocalLinkOpener => ({
      canOpen: (place) => parsePlace(place) !== null,
      open: (place) => {
        const parsed = parsePlace(place);
        if (parsed) latest.current.onOpenPlace?.(placeIn(parsed, answerId ? readOrderOf(answerId) : null));
      },
    }),
    [],
  );
  const places = useMemo(() => linksFor(null), [linksFor]);

  const onSelectAnswer = useCallback(
    (turn: Turn, index: number) => {
      useConversationStore.getState().selectAnswer(docId, turn.id, index).catch(() => {});
    },
    [docId],
  );
  const onRetry = useCallback((turn: Turn) => void sendRequest({ kind: 'retry', turnId: turn.id }), [sendRequest]);

  const tabs =
    conversations.length > 0 ? (
      <ConversationTabs
        conversations={conversations}
        activeId={activeConvId}
        onSelect={setActiveConvId}
        onDelete={session.deleteConversation}
      />
    ) : null;

  return (
    <div className={cn('ai-panel', isMobile && 'ai-panel-mobile')}>
      <SlotHost
        slot="aipanel.head"
        defaults={
          <div className="ai-head">
            <SlotHost slot="aipanel.head.left" />
            <div className="ai-head-middle">
              <SlotHost slot="aipanel.head.middle" defaults={tabs} />
            </div>
            <SlotHost slot="aipanel.head.right" />
          </div>
        }
      />
      {(target.reviewType === 'fulltext' || novelRunning) && (
        <NovelReviewBar
          state={novel.state}
          offer={novel.offer}
          onStart={novel.start}
          onConfirm={novel.confirm}
          onCancel={novel.cancel}
          onStop={novel.stop}
          onRetry={novel.retry}
          onDismiss={novel.dismiss}
        />
      )}
      <div className="ai-body">
        <LocalLinkContext.Provider value={places}>
        <AnswerLinksContext.Provider value={linksFor}>
        <SlotHost
          slot="aipanel.body"
          defaults={
            <MessageList
              error={session.error}
              onCloseError={() => setError('')}
              hasActive={activeConvId !== null}
              turns={turns}
              hiddenLabel={t(target.hiddenLabelKey)}
              stream={stream}
              streamThinkingExpanded={session.streamThinkingExpanded}
              onToggleStreamThinking={() => session.setStreamThinkingExpanded((v) => !v)}
              onSelectAnswer={onSelectAnswer}
              onRetry={onRetry}
              endRef={endRef}
            />
          }
        />
        </AnswerLinksContext.Provider>
        </LocalLinkContext.Provider>
      </div>
      <SlotHost
        slot="aipanel.foot"
        defaults={
          <div className="ai-foot">
            <SlotHost slot="aipanel.foot.left" />
            <div className="ai-foot-middle">
              <SlotHost
                slot="aipanel.foot.middle"
                defaults={
                  <Textarea
                    className="ai-input"
                    value={input}
                    placeholder={placeholder}
                    disabled={streaming}
                    maxLength={QUESTION_MAX_LENGTH}
                    onChange={setInput}
                    onEnter={handleSend}
                  />
                }
              />
            </div>
            <SlotHost
              slot="aipanel.foot.right"
              defaults={
                <button
                  type="button"
                  className={cn('btn btn-primary ai-send', streaming && 'ai-send-stop')}
                  aria-label={t(streaming ? 'a11y.stop' : 'a11y.send')}
                  onClick={streaming ? handleAbort : handleSend}
                >
                  <Icon name={streaming ? 'stop' : 'send'} size={16} />
                </button>
              }
            />
          </div>
        }
      />
    </div>
  );
}
