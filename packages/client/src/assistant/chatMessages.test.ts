import { historyOf, questionMessages, retryMessages } from './chatMessages';
import { makeAnswer, makeTurn } from './testing/fixtures';
import type { Turn } from './types';

const turns = (n: number): Turn[] => Array.from({ length: n }, (_, i) => makeTurn(`t${i}`, 'c'));

describe('chat history', () => {
  it('takes each question and its chosen answer, skipping missing and empty answers', () => {
    const chosenSecond = { ...makeTurn('a', 'c', 2), currentAnswerIndex: 1 };
    const emptyAnswer = { ...makeTurn('b', 'c'), answers: [makeAnswer('x', '')] };
    const noAnswer = makeTurn('n', 'c', 0);
    expect(historyOf([chosenSecond, emptyAnswer, noAnswer])).toEqual([
      { role: 'user', content: 'q a' },
      { role: 'assistant', content: 'answer a-a1' },
      { role: 'user', content: 'q b' },
      { role: 'user', content: 'q n' },
    ]);
  });

  it('a new question follows the last 20 turns', () => {
    const messages = questionMessages(turns(25), '新问题');
    expect(messages).toHaveLength(41);
    expect(messages[0]).toEqual({ role: 'user', content: 'q t5' });
    expect(messages.at(-1)).toEqual({ role: 'user', content: '新问题' });
    expect(questionMessages([], '第一问')).toEqual([{ role: 'user', content: '第一问' }]);
  });

  it('a regeneration sends the 40 messages before the turn, then its question', () => {
    const list = turns(30);
    const messages = retryMessages(list, 25);
    expect(messages).toHaveLength(41);
    expect(messages[0]).toEqual({ role: 'user', content: 'q t5' });
    expect(messages.at(-2)).toEqual({ role: 'assistant', content: 'answer t24-a0' });
    expect(messages.at(-1)).toEqual({ role: 'user', content: 'q t25' });
    expect(retryMessages(list, 0)).toEqual([{ role: 'user', content: 'q t0' }]);
  });
});
