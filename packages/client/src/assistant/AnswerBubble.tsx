import type { ReactNode } from 'react';
import { t, useT } from '../core/i18n';
import { Markdown } from '../core/ui/Markdown';

interface ThinkingProps {
  label: string;
  text: string;
  expanded: boolean;
  onToggle: () => void;
}

function Thinking({ label, text, expanded, onToggle }: ThinkingProps) {
  return (
    <div className="ai-thinking">
      <button type="button" className="ai-thinking-head" aria-expanded={expanded} onClick={onToggle}>
        {label} {expanded ? '▾' : '▸'}
      </button>
      {expanded && <div className="ai-thinking-text">{text}</div>}
    </div>
  );
}

interface AnswerBubbleProps {
  content: string;
  thinking: string;
  thinkingExpanded: boolean;
  onToggleThinking: () => void;
  hidden?: boolean;
  /** The row under the disclaimer: answer navigation and the refresh button. */
  footer: ReactNode;
}

/** A stored answer: its thinking (folded by default), the Markdown text and the disclaimer. */
export function AnswerBubble({ content, thinking, thinkingExpanded, onToggleThinking, hidden, footer }: AnswerBubbleProps) {
  useT();
  return (
    <div className="ai-answer" hidden={hidden}>
      {thinking && (
        <Thinking label={t('ai.thinking')} text={thinking} expanded={thinkingExpanded} onToggle={onToggleThinking} />
      )}
      <Markdown content={content} />
      <div className="ai-disclaimer">{t('ai.disclaimer')}</div>
      {footer}
    </div>
  );
}

interface StreamingBubbleProps {
  content: string;
  thinking: string;
  /** Whether the user unfolded the thinking once the answer text has started. */
  thinkingExpanded: boolean;
  onToggleThinking: () => void;
}

/**
 * The answer being streamed: thinking stays open under "thinking in progress" until the answer
 * text starts, then folds. Its caller re-renders on a language switch.
 */
export function renderStreamingBubble({ content, thinking, thinkingExpanded, onToggleThinking }: StreamingBubbleProps) {
  const answering = content !== '';
  return (
    <div className="ai-answer ai-streaming">
      {thinking && (
        <Thinking
          label={t(answering ? 'ai.thinking' : 'ai.thinkingInProgress')}
          text={thinking}
          expanded={!answering || thinkingExpanded}
          onToggle={onToggleThinking}
        />
      )}
      {answering && <Markdown content={content} />}
    </div>
  );
}
