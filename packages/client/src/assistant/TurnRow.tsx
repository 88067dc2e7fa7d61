import { memo, type ReactNode } from 'react';
import { useT } from '../core/i18n';
import { Icon } from '../core/ui/Icon';
import { cn } from '../core/ui/utils';
import { AnswerBubble } from './AnswerBubble';
import type { Turn } from './types';

export interface TurnRowProps {
  turn: Turn;
  /** Label of the pill that stands for a hidden question in the current view. */
  hiddenLabel: string;
  /** Takes the place of the answers while this turn's answer is being regenerated. */
  streamingBubble: ReactNode;
  thinkingExpanded: Record<string, boolean>;
  onToggleThinking: (answerId: string) => void;
  onSelectAnswer: (turn: Turn, index: number) => void;
  onRetry: (turn: Turn) => void;
  /** While the conversation streams, refreshing does nothing. */
  retryDisabled: boolean;
}

/** The index after stepping `step` from `index` among `count` answers, wrapping at both ends. */
export function stepAnswer(index: number, count: number, step: 1 | -1): number {
  return (index + step + count) % count;
}

/**
 * One question and its answers. Memoised: while an answer streams, the finished turns above it
 * keep their props and are not drawn again.
 */
export const TurnRow = memo(function TurnRow({
  turn,
  hiddenLabel,
  streamingBubble,
  thinkingExpanded,
  onToggleThinking,
  onSelectAnswer,
  onRetry,
  retryDisabled,
}: TurnRowProps) {
  const t = useT();
  const { answers, currentAnswerIndex } = turn;
  const count = answers.length;

  const refresh = (
    <button
      type="button"
      className={cn('ai-retry', retryDisabled && 'ai-retry-disabled')}
      aria-label={t('ai.regenerate')}
      aria-disabled={retryDisabled || undefined}
      onClick={() => {
        if (!retryDisabled) onRetry(turn);
      }}
    >
      <Icon name="refresh" size={14} />
    </button>
  );
  const footer = (
    <div className="ai-answer-foot">
      {count > 1 && (
        <div className="ai-nav">
          <button type="button" aria-label={t('ai.previousAnswer')} onClick={() => onSelectAnswer(turn, stepAnswer(currentAnswerIndex, count, -1))}>
            {'<'}
          </button>
          <span className="ai-nav-pos">
            {currentAnswerIndex + 1}/{count}
          </span>
          <button type="button" aria-label={t('ai.nextAnswer')} onClick={() => onSelectAnswer(turn, stepAnswer(currentAnswerIndex, count, 1))}>
            {'>'}
          </button>
        </div>
      )}
      <span className="flex-1" />
      {refresh}
    </div>
  );

  let answerPart: ReactNode;
  if (streamingBubble) answerPart = streamingBubble;
  else if (count === 0)
    // A question whose answer never came (a failure before any text) can be asked again; not
    // while its conversation streams, since that is this question being answered.
    answerPart = retryDisabled ? null : <div className="ai-answer-foot ai-answer-foot-bare">{refresh}</div>;
  else
    answerPart = answers.map((answer, index) => (
      <AnswerBubble
        key={answer.id}
        answerId={answer.id}
        hidden={index !== currentAnswerIndex}
        content={answer.content}
        thinking={answer.thinking}
        thinkingExpanded={Boolean(thinkingExpanded[answer.id])}
        onToggleThinking={() => onToggleThinking(answer.id)}
        footer={footer}
      />
    ));

  return (
    <div className="ai-turn" data-turn-id={turn.id}>
      {turn.question.questionVisible === false ? (
        <div className="ai-pill">{hiddenLabel}</div>
      ) : (
        <div className="ai-user-bubble">{turn.question.content}</div>
      )}
      {answerPart}
    </div>
  );
});
