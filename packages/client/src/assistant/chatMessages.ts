import type { ChatMessage, Turn } from './types';

/** History sent with a new question: the last 20 turns held before it. */
export const QUESTION_HISTORY_TURNS = 20;
/** History sent with a regeneration: the last 40 messages before the turn. */
export const RETRY_HISTORY_MESSAGES = 40;

/** Each turn's question, then its chosen answer when that has text. */
export function historyOf(turns: readonly Turn[]): ChatMessage[] {
  const messages: ChatMessage[] = [];
  for (const turn of turns) {
    messages.push({ role: 'user', content: turn.question.content });
    const chosen = turn.answers[turn.currentAnswerIndex];
    if (chosen && chosen.content) messages.push({ role: 'assistant', content: chosen.content });
  }
  return messages;
}

export function questionMessages(turnsBefore: readonly Turn[], question: string): ChatMessage[] {
  return [...historyOf(turnsBefore.slice(-QUESTION_HISTORY_TURNS)), { role: 'user', content: question }];
}

/** For regenerating `turns[index]`'s answer. */
export function retryMessages(turns: readonly Turn[], index: number): ChatMessage[] {
  const history = historyOf(turns.slice(0, index)).slice(-RETRY_HISTORY_MESSAGES);
  return [...history, { role: 'user', content: turns[index].question.content }];
}
