import { describe, expect, it } from 'vitest';
import { groupHits } from './groupHits';
import { locateMatch } from './matchMarkStore';
import { SEARCH_IDLE, searchReducer, type SearchEvent, type SearchState } from './searchMachine';
import type { SearchHit } from './searchTypes';

const hit = (over: Partial<SearchHit>): SearchHit => ({
  kind: 'paragraph',
  docId: 'd',
  docTitle: '',
  snippet: { before: '', match: 'x', after: '', cutBefore: false, cutAfter: false },
  offset: 0,
  length: 1,
  matchCount: 1,
  versionId: 'v',
  ...over,
});

describe('groupHits', () => {
  it('keeps reply order and makes one group per chapter, attachments first', () => {
    const hits = [
      hit({ kind: 'attachment', attachmentId: 'a1', attachmentType: 'outline' }),
      hit({ chapterId: 'c1', chapterTitle: '第一回', paragraphId: 'p1' }),
      hit({ chapterId: 'c1', chapterTitle: '第一回', paragraphId: 'p2' }),
      hit({ chapterId: 'c2', chapterTitle: '第二回', paragraphId: 'p3' }),
    ];
    expect(groupHits(hits).map((g) => [g.key, g.title, g.hits.map((h) => h.paragraphId ?? h.attachmentId)])).toEqual([
      ['', '', ['a1']],
      ['c1', '第一回', ['p1', 'p2']],
      ['c2', '第二回', ['p3']],
    ]);
  });
});

describe('searchReducer', () => {
  const run = (events: SearchEvent[]) => events.reduce<SearchState>(searchReducer, SEARCH_IDLE);
  const hits = [hit({ paragraphId: 'p1' })];

  it.each<[string, SearchEvent[], Partial<SearchState>]>([
    ['typing waits for a pause', [{ type: 'INPUT', query: '黛玉' }], { status: 'typing', query: '黛玉' }],
    ['a pause asks', [{ type: 'INPUT', query: '黛玉' }, { type: 'PAUSED' }], { status: 'searching' }],
    [
      'the answer to the current query is shown',
      [{ type: 'INPUT', query: '黛玉' }, { type: 'PAUSED' }, { type: 'ANSWERED', seq: 1, hits, more: false }],
      { status: 'done', hits },
    ],
    [
      'a late answer to an older query is dropped',
      [
        { type: 'INPUT', query: '黛' },
        { type: 'PAUSED' },
        { type: 'INPUT', query: '黛玉' },
        { type: 'PAUSED' },
        { type: 'ANSWERED', seq: 1, hits, more: false },
      ],
      { status: 'searching', query: '黛玉', seq: 2 },
    ],
    [
      'a failure is kept with its message',
      [{ type: 'INPUT', query: 'x' }, { type: 'PAUSED' }, { type: 'FAILED', seq: 1, message: '网络错误' }],
      { status: 'failed', message: '网络错误' },
    ],
    ['blank text is no query', [{ type: 'INPUT', query: '  ' }, { type: 'PAUSED' }], { status: 'idle', query: '' }],
    [
      'clearing drops a pending answer',
      [{ type: 'INPUT', query: 'x' }, { type: 'PAUSED' }, { type: 'CLEAR' }, { type: 'ANSWERED', seq: 1, hits, more: false }],
      { status: 'idle' },
    ],
  ])('%s', (_, events, expected) => {
    expect(run(events)).toMatchObject(expected);
  });
});

describe('locateMatch', () => {
  it.each<[string, string, number, number, [number, number] | null]>([
    ['Sherlock Holmes', 'HOLMES', 9, 6, [9, 15]],
    ['新加的字。林黛玉进府', '林黛玉', 0, 3, [5, 8]], // the text changed since the search
    ['林黛玉', '薛宝钗', 0, 3, null],
  ])('%s / %s', (text, query, offset, length, expected) => {
    expect(locateMatch(text, query, offset, length)).toEqual(expected);
  });
});
