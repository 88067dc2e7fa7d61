import { createContext, useContext, useMemo, type ReactNode } from 'react';
import { t, useT } from '../core/i18n';
import { LocalLinkContext, Markdown, type LocalLinkOpener } from '../core/ui/Markdown';

/** Opens the places a stored answer links to; the answer's id says how it numbered them. */
export const AnswerLinksContext = createContext<((answerId: string) => LocalLinkOpener) | null>(null);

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
  answerId: string;
  content: string;
  thinking: string;
  thinkingExpanded: boolean;
  onToggleThinking: () => void;
  hidden?: boolean;
  /** The row under the disclaimer: answer navigation and the refresh button. */
  footer: ReactNode;
}

/** A stored answer: its thinking (folded by default), the Markdown text and the disclaimer. */
export function AnswerBubble({ answerId, content, thinking, thinkingExpanded, onToggleThinking, hidden, footer }: AnswerBubbleProps) {
  useT();
  const linksFor = useContext(AnswerLinksContext);
  const links = useMemo(() => linksFor?.(answerId), [linksFor, answerId]);
  const text = <Markdown content={content} />;
  return (
    <div className="ai-answer" hidden={hidden}>
      {thinking && (
        <Thinking label={t('ai.thinking')} text={thinking} expanded={thinkingExpanded} onToggle={onToggleThinking} />
      )}
      {links ? <LocalLinkContext.Provider value={links}>{text}</LocalLinkContext.Provider> : text}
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
