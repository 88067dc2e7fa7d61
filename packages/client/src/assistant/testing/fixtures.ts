import type { Answer, Turn } from '../types';

export const makeAnswer = (id: string, content = `answer ${id}`, thinking = ''): Answer => ({ id, content, thinking });

/** A turn as the service sends it: question "q <id>", `answers` answers, the first one chosen. */
export function makeTurn(id: string, conversationId: string, answers = 1, visible = true): Turn {
  return {
    id,
    conversationId,
    question: visible ? { content: `q ${id}` } : { content: `q ${id}`, questionVisible: false },
    answers: Array.from({ length: answers }, (_, i) => makeAnswer(`${id}-a${i}`)),
    currentAnswerIndex: 0,
  };
}
