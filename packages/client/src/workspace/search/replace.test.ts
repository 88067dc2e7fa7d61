import { describe, expect, it } from 'vitest';
import { REPLACE_START, replaceReducer, type ReplaceEvent, type ReplaceState } from './replaceMachine';
import { hitKey, planReplace, unsavedHits } from './replacePlan';
import type { SearchHit } from './searchTypes';

const hit = (over: Partial<SearchHit>): SearchHit => ({
  kind: 'paragraph',
  docId: 'd',
  docTitle: '',
  snippet: { before: '', match: '黛玉', after: '', cutBefore: false, cutAfter: false },
  offset: 0,
  length: 2,
  matchCount: 1,
  versionId: 'v',
  ...over,
});

const hits = [
  hit({ kind: 'attachment', attachmentId: 'a1', attachmentType: 'characters', versionId: 'av1', matchCount: 2 }),
  hit({ chapterId: 'c1', paragraphId: 'p1', versionId: 'pv1', matchCount: 3 }),
  hit({ chapterId: 'c1', paragraphId: 'p2', versionId: 'pv2' }),
];

describe('planReplace', () => {
  it('counts places, paragraphs and attachments of the checked hits and names their versions', () => {
    expect(planReplace(hits, new Set())).toEqual({
      targets: [
        { id: 'a1', kind: 'attachment', versionId: 'av1' },
        { id: 'p1', kind: 'paragraph', versionId: 'pv1' },
        { id: 'p2', kind: 'paragraph', versionId: 'pv2' },
      ],
      keys: ['a:characters', 'p:c1/p1', 'p:c1/p2'],
      places: 6,
      paragraphs: 2,
      attachments: 1,
    });
    const plan = planReplace(hits, new Set([hitKey(hits[1])]));
    expect([plan.places, plan.paragraphs, plan.attachments]).toEqual([3, 1, 1]);
  });

  it('finds checked places with unsaved text: the dirty editor or a pending snapshot', () => {
    const none = () => false;
    expect(unsavedHits(hits, new Set(), '', none)).toEqual([]);
    expect(unsavedHits(hits, new Set(), 'p:c1/p2', none)).toEqual([hits[2]]);
    expect(unsavedHits(hits, new Set([hitKey(hits[2])]), 'p:c1/p2', none)).toEqual([]);
    expect(unsavedHits(hits, new Set(), 'p:c9/p9', (h) => h.kind === 'attachment')).toEqual([hits[0]]);
    expect(unsavedHits(hits, new Set(), 'a:characters', none)).toEqual([hits[0]]);
  });
});

describe('replaceReducer', () => {
  const run = (events: ReplaceEvent[], from: ReplaceState = REPLACE_START) => events.reduce(replaceReducer, from);
  const plan = planReplace(hits, new Set());
  const open = run([{ type: 'TOGGLED' }, { type: 'REPLACEMENT_TYPED', text: '颦儿' }]);

  it.each<[string, ReplaceEvent[], Partial<ReplaceState['phase']>]>([
    ['asks for confirmation', [{ type: 'ASKED', plan, unsavedNames: [] }], { status: 'confirming' }],
    ['refuses with unsaved text', [{ type: 'ASKED', plan, unsavedNames: ['段落 2'] }], { status: 'refused', reason: 'unsaved' }],
    ['refuses with nothing checked', [{ type: 'ASKED', plan: planReplace([], new Set()), unsavedNames: [] }], { status: 'refused', reason: 'nothingSelected' }],
    ['cancels', [{ type: 'ASKED', plan, unsavedNames: [] }, { type: 'CANCELLED' }], { status: 'editing' }],
    ['runs once confirmed', [{ type: 'ASKED', plan, unsavedNames: [] }, { type: 'CONFIRMED' }], { status: 'replacing' }],
    [
      'ends with the counts, kept over the fresh search',
      [{ type: 'ASKED', plan, unsavedNames: [] }, { type: 'CONFIRMED' }, { type: 'SUCCEEDED', replaced: 6, skipped: 1, unsaved: ['段落 2'] }, { type: 'HITS_CHANGED' }],
      { status: 'done', replaced: 6, skipped: 1, unsaved: ['段落 2'] },
    ],
    ['reports a failure', [{ type: 'ASKED', plan, unsavedNames: [] }, { type: 'CONFIRMED' }, { type: 'FAILED', message: '失败' }], { status: 'failed' }],
    ['ignores an answer nobody asked for', [{ type: 'SUCCEEDED', replaced: 1, skipped: 0, unsaved: [] }], { status: 'editing' }],
    ['does not confirm twice', [{ type: 'ASKED', plan, unsavedNames: [] }, { type: 'CONFIRMED' }, { type: 'CONFIRMED' }], { status: 'replacing' }],
  ])('%s', (_name, events, phase) => {
    expect(run(events, open).phase).toMatchObject(phase);
  });

  it('checks every hit of a new answer and keeps the choice while confirming', () => {
    const unchecked = run([{ type: 'HIT_TOGGLED', key: 'paragraph:p1' }, { type: 'ALL_SET', keys: ['attachment:a1'], checked: false }], open);
    expect([...unchecked.unchecked].sort()).toEqual(['attachment:a1', 'paragraph:p1']);
    const confirming = run([{ type: 'ASKED', plan, unsavedNames: [] }], unchecked);
    expect(run([{ type: 'HIT_TOGGLED', key: 'paragraph:p2' }, { type: 'TOGGLED' }], confirming)).toBe(confirming);
    expect(run([{ type: 'HITS_CHANGED' }], unchecked).unchecked.size).toBe(0);
    expect(run([{ type: 'ALL_SET', keys: ['attachment:a1', 'paragraph:p1'], checked: true }], unchecked).unchecked.size).toBe(0);
  });
});
