import { describe, expect, it } from 'vitest';
import { diffTexts, tokenize } from './textDiff';

describe('tokenize', () => {
  it.each([
    ['林黛玉进府', ['林', '黛', '玉', '进', '府']],
    ["Holmes's pipe, lit.", ["Holmes's", ' ', 'pipe', ',', ' ', 'lit', '.']],
    ['AI助手v2 好', ['AI', '助', '手', 'v2', ' ', '好']],
    ['café naïve', ['café', ' ', 'naïve']],
  ])('%s', (text, tokens) => {
    expect(tokenize(text)).toEqual(tokens);
    expect(tokenize(text).join('')).toBe(text);
  });
});

describe('diffTexts', () => {
  it('marks Chinese changes character by character', () => {
    const d = diffTexts('宝玉初见黛玉。', '宝玉再见黛玉！');
    expect(d.segments).toEqual([
      { kind: 'same', text: '宝玉' },
      { kind: 'removed', text: '初' },
      { kind: 'added', text: '再' },
      { kind: 'same', text: '见黛玉' },
      { kind: 'removed', text: '。' },
      { kind: 'added', text: '！' },
    ]);
    expect(d.added).toBe(2);
    expect(d.removed).toBe(2);
  });

  it('marks English changes word by word and counts their characters', () => {
    const d = diffTexts('The quick brown fox jumps.', 'The slow brown fox leaps.');
    expect(d.segments).toEqual([
      { kind: 'same', text: 'The ' },
      { kind: 'removed', text: 'quick' },
      { kind: 'added', text: 'slow' },
      { kind: 'same', text: ' brown fox ' },
      { kind: 'removed', text: 'jumps' },
      { kind: 'added', text: 'leaps' },
      { kind: 'same', text: '.' },
    ]);
    expect(d.added).toBe(9);
    expect(d.removed).toBe(10);
  });

  it('reports identical texts as one unchanged segment', () => {
    expect(diffTexts('同一段', '同一段')).toEqual({
      segments: [{ kind: 'same', text: '同一段' }],
      added: 0,
      removed: 0,
      coarse: false,
    });
  });

  it('handles an empty side', () => {
    const d = diffTexts('', 'new words');
    expect(d.segments).toEqual([{ kind: 'added', text: 'new words' }]);
    expect(d.added).toBe(8);
  });
});
