import { deferred, fakeRpc } from '../workspace/testing/fakeRpc';
import { makeTurn } from './testing/fixtures';
import {
  findConvIdForTurn,
  mergeConversations,
  refreshTurn,
  resetConversationStore,
  useConversationStore,
} from './conversationStore';
import type { Conversation, Turn } from './types';

const conv = (id: string, type = 'paragraph_review'): Conversation => ({ id, type, timeCreated: '2026-01-01T00:00:00.000Z' });
const store = () => useConversationStore.getState();

afterEach(() => resetConversationStore());

describe('conversation list merge', () => {
  it.each<[string, Conversation[], Conversation[], string, string[]]>([
    ['service order first, then ones created here it does not list yet', [conv('s1'), conv('s2')], [conv('new'), conv('s1')], 'paragraph_review', ['s1', 's2', 'new']],
    ['cached ones of another type than the listed ones go', [conv('s1', 'casual')], [conv('p', 'paragraph_review'), conv('c', 'casual')], 'paragraph_review', ['s1', 'c']],
    ['an empty reply keeps cached ones of the requested type', [], [conv('new'), conv('x', 'casual')], 'paragraph_review', ['new']],
  ])('%s', (_name, listed, cached, type, ids) => {
    expect(mergeConversations(listed, cached, type).map((c) => c.id)).toEqual(ids);
  });

  it('keeps a conversation created while the list was on its way', async () => {
    const list = deferred<Conversation[]>();
    fakeRpc({ 'conversations.list': () => list.promise, 'conversations.create': () => conv('mine') });
    const loading = store().loadConversations('d1', 'p1', 'paragraph_review', 'v1');
    await store().createConversation('d1', 'paragraph_review', 'p1', 'v1', 'ch1');
    list.resolve([conv('old')]);
    await loading;
    expect(store().conversations.v1.map((c) => c.id)).toEqual(['old', 'mine']);
  });
});

describe('conversation store requests', () => {
  it('shares one pending list load and keys lists by version, else by parent', async () => {
    const rpc = fakeRpc({
      'conversations.list': (p) => [conv(`of-${p.draftId ?? p.parentId}`)],
      'conversations.create': () => conv('made', 'chapter_review'),
    });
    await Promise.all([
      store().loadConversations('d1', 'p1', 'paragraph_review', 'v1'),
      store().loadConversations('d1', 'p1', 'paragraph_review', 'v1'),
    ]);
    expect(rpc.count('conversations.list')).toBe(1);
    expect(rpc.calls[0].params).toEqual({ docId: 'd1', parentId: 'p1', type: 'paragraph_review', draftId: 'v1' });
    await store().createConversation('d1', 'chapter_review', 'ch1');
    expect(rpc.calls[1].params).toEqual({ docId: 'd1', type: 'chapter_review', parentId: 'ch1', draftId: undefined, chapterId: undefined });
    expect(Object.keys(store().conversations).sort()).toEqual(['ch1', 'v1']);
  });

  it('drops the late list of an article that is no longer open', async () => {
    const listA = deferred<Conversation[]>();
    fakeRpc({ 'conversations.list': (p) => (p.docId === 'A' ? listA.promise : [conv('b1')]) });
    const loadingA = store().loadConversations('A', 'A', 'casual');
    await store().loadConversations('B', 'B', 'casual');
    listA.resolve([conv('a1')]);
    await loadingA;
    expect(store().docId).toBe('B');
    expect(store().conversations).toEqual({ B: [conv('b1')] });
  });

  it('keeps a deleted conversation\'s turns out, also when its turn list arrives late', async () => {
    const turns = deferred<Turn[]>();
    const rpc = fakeRpc({
      'conversations.list': () => [conv('c1'), conv('c2')],
      'conversations.delete': () => null,
      'turns.list': () => turns.promise,
    });
    await store().loadConversations('d1', 'p1', 'paragraph_review');
    const loading = store().loadTurns('d1', 'c1');
    await store().deleteConversation('d1', 'p1', 'c1');
    turns.resolve([makeTurn('t1', 'c1')]);
    await loading;
    expect(store().turns.c1).toBeUndefined();
    expect(store().conversations.p1.map((c) => c.id)).toEqual(['c2']);
    expect(rpc.calls.find((c) => c.action === 'conversations.delete')!.params).toEqual({ docId: 'd1', convId: 'c1' });

    // Another article's turns are not even asked for.
    await store().loadTurns('other', 'c9');
    expect(rpc.count('turns.list')).toBe(1);
  });

  it('sends a question as given, or empty, and marks only hidden ones', async () => {
    const rpc = fakeRpc({
      'conversations.list': () => [],
      'turns.create': (p) => makeTurn(`t-${rpc.count('turns.create')}`, p.convId as string),
    });
    await store().loadConversations('d1', 'd1', 'casual');
    await store().createTurn('d1', 'c1', '你好');
    await store().createTurn('d1', 'c1', '请提出意见和建议。', false);
    await store().createTurn('d1', 'c1', undefined, true);
    expect(rpc.calls.filter((c) => c.action === 'turns.create').map((c) => c.params)).toEqual([
      { docId: 'd1', convId: 'c1', question: '你好', questionVisible: undefined },
      { docId: 'd1', convId: 'c1', question: '请提出意见和建议。', questionVisible: false },
      { docId: 'd1', convId: 'c1', question: '', questionVisible: undefined },
    ]);
    expect(store().turns.c1.map((t) => t.id)).toEqual(['t-1', 't-2', 't-3']);
  });
});

it('shows a turn once when the turn list that holds it came before the creation reply', async () => {
  const created = deferred<Turn>();
  fakeRpc({
    'conversations.list': () => [],
    'turns.create': () => created.promise,
    'turns.list': () => [makeTurn('t1', 'c1', 0)],
  });
  await store().loadConversations('d1', 'd1', 'casual');
  const creating = store().createTurn('d1', 'c1', 'q');
  await store().loadTurns('d1', 'c1');
  created.resolve(makeTurn('t1', 'c1', 0));
  await creating;
  expect(store().turns.c1.map((t) => t.id)).toEqual(['t1']);
});

describe('choosing an answer', () => {
  it('sends the index with the turn\'s conversation, then shows the service\'s turn', async () => {
    const stored = { ...makeTurn('t1', 'c1', 3), currentAnswerIndex: 2 };
    const rpc = fakeRpc({
      'conversations.list': () => [],
      'turns.list': () => [makeTurn('t0', 'c1'), makeTurn('t1', 'c1', 3)],
      'turns.selectAnswer': () => stored,
      'turns.get': () => stored,
    });
    await store().loadConversations('d1', 'p1', 'paragraph_review');
    await store().loadTurns('d1', 'c1');
    await store().selectAnswer('d1', 't1', 2);
    expect(rpc.calls.slice(-2).map((c) => c.params)).toEqual([
      { docId: 'd1', turnId: 't1', convId: 'c1', answerIndex: 2 },
      { docId: 'd1', turnId: 't1', convId: 'c1' },
    ]);
    expect(store().turns.c1.map((t) => t.currentAnswerIndex)).toEqual([0, 2]);
  });

  it('a turn in no loaded list: sent without a conversation, and not stored', async () => {
    const rpc = fakeRpc({
      'conversations.list': () => [],
      'turns.selectAnswer': () => null,
      'turns.get': () => makeTurn('tx', 'cx'),
    });
    await store().loadConversations('d1', 'p1', 'paragraph_review');
    expect(findConvIdForTurn('tx')).toBeUndefined();
    await store().selectAnswer('d1', 'tx', 1);
    expect(rpc.calls.at(-2)!.params).toEqual({ docId: 'd1', turnId: 'tx', convId: undefined, answerIndex: 1 });
    expect(store().turns).toEqual({});
    // Nor is a refreshed turn of an article that is no longer open.
    await refreshTurn('other', 'tx');
    expect(store().turns).toEqual({});
  });
});
