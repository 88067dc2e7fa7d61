import { useCallback, useEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { eventBus } from '../core/bus';
import { t, textsOf } from '../core/i18n';
import { client } from '../core/rpc';
import { questionMessages, retryMessages } from './chatMessages';
import { useConversationStore } from './conversationStore';
import { isAbortError, streamAiResponse } from './streamAiResponse';
import { rememberReadOrder } from './novelPlaces';
import { chatStreams, type StreamTicket } from './streamQueue';
import type { ChatRequest, ReviewType } from './types';
import type { FinalOutcome } from './useNovelReview';
import type { ViewTarget } from './viewTarget';

/** The text received so far by a conversation's running request. */
export interface StreamState {
  streaming: boolean;
  /** Waiting for a free stream slot (only a few run at once). */
  queued?: boolean;
  content: string;
  thinking: string;
  /** Set while the request regenerates this turn's answer. */
  retryTurnId?: string;
}

interface RunningRequest {
  controller: AbortController;
  docId: string;
  turnId: string;
  ticket?: StreamTicket;
  /** The stop request, so the turns are reloaded only once the service has kept what arrived. */
  cancelled?: Promise<unknown>;
  /** Its conversation's tab was closed: there are no turns to reload. */
  closed?: boolean;
}

export type SendOrder =
  | {
      kind: 'message';
      question: string;
      hidden?: boolean;
      convId?: string;
      focus?: unknown;
      review?: boolean;
      /** Called once the request holds its place in the stream queue. */
      onSubmitted?: () => void;
      /** What the service is to review instead of the current view (the whole-novel review). */
      reviewType?: ReviewType;
      /** Called once the request has ended, with how it ended. */
      onEnded?: (end: FinalOutcome) => void;
    }
  | { kind: 'retry'; turnId: string };

export interface SessionContext {
  docId: string;
  target: ViewTarget;
  versionId: string | undefined;
  /** The article's chapter ids in their order now, asked for as a whole-novel review is written. */
  chapterOrder?: () => Promise<string[]>;
}

const IDLE: StreamState = { streaming: false, content: '', thinking: '' };

function failureMessage(err: unknown): string {
  if (!(err instanceof Error)) return t('ai.requestFailed');
  return err.message || t('error.aiRequest');
}

/**
 * The chat requests of the assistant panel: at most one per conversation, each with the text
 * it has streamed so far; the active conversation, and the error box.
 */
export function useChatSession(context: SessionContext, onRequestStart: () => void) {
  const [activeConvId, setActiveConvId] = useState<string | null>(null);
  const [streams, setStreams] = useState<Record<string, StreamState>>({});
  const [error, setError] = useState('');
  const [streamThinkingExpanded, setStreamThinkingExpanded] = useState(false);
  // Tabs being closed leave at once; one whose deletion fails comes back.
  const [closing, setClosing] = useState<ReadonlySet<string>>(() => new Set());
  const running = useRef(new Map<string, RunningRequest>());
  const latest = useRef({ ...context, activeConvId, onRequestStart });
  latest.current = { ...context, activeConvId, onRequestStart };

  const patchStream = useCallback((docId: string, convId: string, patch: Partial<StreamState>) => {
    // Text of a request for an article that is no longer open is not kept.
    if (latest.current.docId !== docId) return;
    setStreams((s) => ({ ...s, [convId]: { ...(s[convId] ?? IDLE), ...patch } }));
  }, []);

  const stopRequest = useCallback((convId: string, entry: RunningRequest) => {
    // A request still waiting for its slot has reached nobody: leaving the queue is enough.
    if (entry.ticket?.phase !== 'queued')
      entry.cancelled = client.rpc('ai.cancel', { docId: entry.docId, convId, turnId: entry.turnId }).catch(() => {});
    entry.controller.abort();
    running.current.delete(convId);
  }, []);

  const createConversationForView = useCallback(() => {
    const { docId, target, versionId } = latest.current;
    return useConversationStore.getState().createConversation(docId, target.type, target.parentId, versionId, target.chapterId);
  }, []);

  const sendRequest = useCallback(
    /** Resolves to whether the question was stored (as a turn); a retry stores none. */
    async (order: SendOrder): Promise<boolean> => {
      if (order.kind === 'message' && !order.question.trim()) return false;
      setError('');
      setStreamThinkingExpanded(false);
      const { docId, target } = latest.current;
      const store = useConversationStore.getState;
      let convId = (order.kind === 'message' ? order.convId : undefined) ?? latest.current.activeConvId ?? undefined;
      if (convId && running.current.has(convId)) return false;

      const review = order.kind === 'message' && Boolean(order.review);
      const focus = order.kind === 'message' ? order.focus : undefined;
      let determined: string | undefined;
      let entry: RunningRequest | undefined;
      let turnId: string | undefined;
      let failed = false;
      let failure = '';
      let stored = false;
      let readOrderFor: { turnId: string; answersBefore: Set<string>; order: string[] } | undefined;
      try {
        let request: ChatRequest;
        if (order.kind === 'message') {
          if (!convId) {
            const conv = await createConversationForView();
            convId = conv.id;
            setActiveConvId(conv.id);
          }
          determined = convId;
          const before = store().turns[convId] ?? [];
          const turn = await store().createTurn(docId, convId, order.question, order.hidden ? false : undefined);
          turnId = turn.id;
          stored = true;
          request = {
            docId,
            convId,
            turnId,
            messages: questionMessages(before, order.question),
            reviewType: order.reviewType ?? target.reviewType,
            reviewFocus: focus,
          };
        } else {
          if (!convId) return false;
          const turns = store().turns[convId] ?? [];
          const index = turns.findIndex((turn) => turn.id === order.turnId);
          if (index < 0) return false;
          determined = convId;
          const turn = turns[index];
          turnId = turn.id;
          request = {
            docId,
            convId,
            turnId,
            answerId: turn.answers[turn.currentAnswerIndex]?.id,
            messages: retryMessages(turns, index),
            // A whole-novel review is regenerated as one, from what its chapter passes kept.
            reviewType:
              turn.question.questionVisible === false && textsOf('ai.novelReviewRequest').includes(turn.question.content)
                ? 'novel'
                : target.reviewType,
          };
        }

        // A whole-novel review numbers the chapters as they are ordered now: that order is kept
        // with its answer, so that its links name these chapters after a reorder.
        if (request.reviewType === 'novel') {
          const answersBefore = new Set(store().turns[convId]?.find((turn) => turn.id === turnId)?.answers.map((a) => a.id));
          const order = await latest.current.chapterOrder?.().catch((err) => {
            console.warn('[novelReview] chapter order not known; links will use positions', err);
            return undefined;
          });
          if (order) readOrderFor = { turnId, answersBefore, order };
        }

        const requestConv = convId;
        entry = { controller: new AbortController(), docId, turnId };
        running.current.set(requestConv, entry);
        patchStream(docId, requestConv, {
          streaming: true,
          queued: true,
          content: '',
          thinking: '',
          retryTurnId: order.kind === 'retry' ? turnId : undefined,
        });
        latest.current.onRequestStart();
        entry.ticket = chatStreams.enter(entry.controller.signal, (phase) => {
          if (phase === 'streaming') patchStream(docId, requestConv, { queued: false });
        });
        if (order.kind === 'message') order.onSubmitted?.();
        await entry.ticket.started;
        // Each piece is drawn as soon as it arrives, not batched with the next ones.
        await streamAiResponse(
          request,
          {
            onThinking: (thinking) => flushSync(() => patchStream(docId, requestConv, { thinking })),
            onContent: (content) => flushSync(() => patchStream(docId, requestConv, { content })),
            onError: (message) => {
              failure = message;
              setError(message);
            },
          },
          entry.controller.signal,
        );
      } catch (err) {
        failed = true;
        if (!isAbortError(err)) {
          failure = failureMessage(err);
          setError(failure);
        }
      } finally {
        entry?.ticket?.send(failed ? 'fail' : 'finish');
        if (determined) {
          await entry?.cancelled;
          if (!entry?.closed) await store().loadTurns(docId, determined).catch(() => {});
          if (readOrderFor) {
            const { turnId: id, answersBefore, order } = readOrderFor;
            const turn = store().turns[determined]?.find((t) => t.id === id);
            for (const answer of turn?.answers ?? []) if (!answersBefore.has(answer.id)) rememberReadOrder(answer.id, order);
          }
          // A stop may already have freed the conversation for a newer request: leave that one be.
          const current = running.current.get(determined);
          if (!current || current === entry) {
            running.current.delete(determined);
            patchStream(docId, determined, { streaming: false, queued: false, retryTurnId: undefined });
          }
          if (review) eventBus.emit(failed ? 'review:failed' : 'review:completed', { turnId, focus });
        }
        if (order.kind === 'message' && order.onEnded) {
          const stopped = entry?.controller.signal.aborted ?? false;
          order.onEnded(
            stopped ? { outcome: 'stopped', error: '' } : failure || failed ? { outcome: 'failed', error: failure } : { outcome: 'done', error: '' },
          );
        }
      }
      return stored;
    },
    [createConversationForView, patchStream],
  );

  /** Stops a conversation's request at once. */
  const stopConversation = useCallback(
    (convId: string | null) => {
      const entry = convId ? running.current.get(convId) : undefined;
      if (!convId || !entry) return;
      stopRequest(convId, entry);
      patchStream(entry.docId, convId, { streaming: false, queued: false });
    },
    [patchStream, stopRequest],
  );
  /** The stop button: the active conversation's request ends at once. */
  const handleAbort = useCallback(() => stopConversation(latest.current.activeConvId), [stopConversation]);

  /** Closing a tab: its running request is stopped, then the conversation deleted. */
  const deleteConversation = useCallback(
    (convId: string) => {
      const { docId, target, versionId } = latest.current;
      const entry = running.current.get(convId);
      if (entry) {
        entry.closed = true;
        stopRequest(convId, entry);
        setStreams((s) => {
          const next = { ...s };
          delete next[convId];
          return next;
        });
      }
      setActiveConvId((active) => (active === convId ? null : active));
      setClosing((s) => new Set(s).add(convId));
      useConversationStore
        .getState()
        .deleteConversation(docId, target.parentId, convId, versionId)
        .catch(() => {})
        .finally(() =>
          setClosing((s) => {
            const next = new Set(s);
            next.delete(convId);
            return next;
          }),
        );
    },
    [stopRequest],
  );

  const isRunning = useCallback((convId: string | null) => Boolean(convId && running.current.has(convId)), []);

  // Another article: what was streamed for the last one is not shown.
  useEffect(() => {
    setStreams({});
  }, [context.docId]);

  // Leaving the page stops every request; the service keeps what arrived.
  useEffect(() => {
    const table = running.current;
    return () => {
      for (const entry of table.values()) entry.controller.abort();
      table.clear();
    };
  }, []);

  return {
    activeConvId,
    setActiveConvId,
    streams,
    closing,
    error,
    setError,
    streamThinkingExpanded,
    setStreamThinkingExpanded,
    sendRequest,
    handleAbort,
    stopConversation,
    deleteConversation,
    createConversationForView,
    isRunning,
  };
}
