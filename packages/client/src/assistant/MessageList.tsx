import { useCallback, useState, type RefObject } from 'react';
import { useT } from '../core/i18n';
import { renderStreamingBubble } from './AnswerBubble';
import { TurnRow } from './TurnRow';
import type { Turn } from './types';
import type { StreamState } from './useChatSession';

export interface MessageListProps {
  error: string;
  onCloseError: () => void;
  hasActive: boolean;
  turns: Turn[];
  hiddenLabel: string;
  /** The active conversation's running request, if any. */
  stream: StreamState | undefined;
  streamThinkingExpanded: boolean;
  onToggleStreamThinking: () => void;
  onSelectAnswer: (turn: Turn, index: number) => void;
  onRetry: (turn: Turn) => void;
  endRef: RefObject<HTMLDivElement | null>;
}

export function MessageList({
  error,
  onCloseError,
  hasActive,
  turns,
  hiddenLabel,
  stream,
  streamThinkingExpanded,
  onToggleStreamThinking,
  onSelectAnswer,
  onRetry,
  endRef,
}: MessageListProps) {
  const t = useT();
  const [thinkingExpanded, setThinkingExpanded] = useState<Record<string, boolean>>({});
  const toggleThinking = useCallback((answerId: string) => {
    setThinkingExpanded((s) => ({ ...s, [answerId]: !s[answerId] }));
  }, []);

  const streaming = Boolean(stream?.streaming);
  const waiting = (
    <div className="ai-queued" role="status">
      {t('ai.queued')}
    </div>
  );
  const bubble =
    stream && streaming && stream.queued
      ? waiting
      : stream && streaming
      ? renderStreamingBubble({
          content: stream.content,
          thinking: stream.thinking,
          thinkingExpanded: streamThinkingExpanded,
          onToggleThinking: onToggleStreamThinking,
        })
      : null;
  // A new question's bubble appears with its first text; a regenerated answer's at once.
  const newAnswerBubble =
    stream && !stream.retryTurnId && (stream.queued || stream.thinking || stream.content) ? bubble : null;

  return (
    <div className="ai-messages">
      {error && (
        <div className="ai-error" role="alert">
          <div className="ai-error-title">{t('ai.requestFailed')}</div>
          <div className="ai-error-text">{error}</div>
          <button type="button" className="ai-error-close" onClick={onCloseError}>
            {t('common.close')}
          </button>
        </div>
      )}
      {!hasActive && turns.length === 0 && !error && <div className="ai-empty">{t('ai.assistant')}</div>}
      {turns.map((turn) => (
        <TurnRow
          key={turn.id}
          turn={turn}
          hiddenLabel={hiddenLabel}
          streamingBubble={stream?.retryTurnId === turn.id ? bubble : null}
          thinkingExpanded={thinkingExpanded}
          onToggleThinking={toggleThinking}
          onSelectAnswer={onSelectAnswer}
          onRetry={onRetry}
          retryDisabled={streaming}
        />
      ))}
      {newAnswerBubble}
      <div ref={endRef} className="ai-end" />
    </div>
  );
}
