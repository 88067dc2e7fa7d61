import { afterEach, describe, expect, it, vi } from 'vitest';
import { useLanguageStore } from '../../core/i18n';
import { StreamRecordError } from '../../core/lineRecords';
import {
  articleSource,
  articleStreamReducer,
  initialArticleStream,
  readArticleStream,
  recordEvent,
  type ArticleStreamEvent,
  type ArticleStreamState,
} from './articleStream';

const outline = { type: 'outline', document: { id: 'd1', title: '长篇', description: '' }, chapters: [{ id: 'c1', title: '一' }, { id: 'c2', title: '二' }] };
const chapter = (id: string, p: string, text: string) => ({
  type: 'chapter',
  chapterId: id,
  paragraphs: [{ id: p, name: '', currentDraftId: `v-${p}` }],
  paragraphDrafts: { [p]: [{ id: `v-${p}`, content: text, timeCreated: '2026-12-16T08:00:00.000Z' }] },
  paragraphVersionCounts: { [p]: 2 },
});
const attachments = { type: 'attachments', attachments: [{ type: 'outline', currentDraftId: '' }], attachmentDrafts: { outline: [] } };
const GOOD = [outline, chapter('c1', 'p1', '夜色里，她推开了门。'), chapter('c2', 'p2', '“走吧。”😀'), attachments, { type: 'end' }];
const body = (records: object[]) => new TextEncoder().encode(records.map((r) => JSON.stringify(r) + '\n').join(''));

function streamOf(chunks: Uint8Array[], failAfter = false): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(controller) {
      for (const c of chunks) controller.enqueue(c);
      if (failAfter) controller.error(new TypeError('network error'));
      else controller.close();
    },
  });
}

const CUT = {
  zh: '文章没有完整载入：连接在中途断开了。请重新打开这篇文章',
  en: 'The article did not arrive in full: the connection broke off part-way. Open the article again',
};

afterEach(() => {
  useLanguageStore.setState({ language: 'zh' });
  vi.unstubAllGlobals();
});

describe('gathering the records into the article', () => {
  const run = (records: object[], end = true): ArticleStreamState => {
    let state = initialArticleStream;
    for (const r of records) state = articleStreamReducer(state, recordEvent(r as Record<string, unknown>));
    return end ? articleStreamReducer(state, { type: 'bodyEnded' }) : state;
  };

  it('puts the pieces together in the whole reply\'s shape', () => {
    const state = run(GOOD);
    expect(state.phase).toBe('complete');
    if (state.phase !== 'complete') return;
    expect(state.reply.chapters.map((c) => c.id)).toEqual(['c1', 'c2']);
    expect(Object.keys(state.reply.paragraphs)).toEqual(['c1', 'c2']);
    expect(Object.keys(state.reply.paragraphDrafts)).toEqual(['p1', 'p2']);
    expect(state.reply.paragraphVersionCounts).toEqual({ p1: 2, p2: 2 });
    expect(state.reply.attachmentDrafts).toEqual({ outline: [] });
  });

  const [o, c1, c2, att, end] = GOOD;
  it.each<[string, object[], string]>([
    ['no end mark', [o, c1, c2, att], CUT.zh],
    ['no attachments', [o, c1, c2], CUT.zh],
    ['nothing at all', [], CUT.zh],
    ['the service failed part-way', [o, c1, { type: 'error', error: '读取文章时数据文件出错', errCode: 'STORAGE_ERROR' }, c2, att, end], '读取文章时数据文件出错'],
    ['a chapter out of order', [o, c2, c1, att, end], '文章没有完整载入：收到的数据已损坏。请重新打开这篇文章'],
    ['a chapter twice', [o, c1, c1, c2, att, end], '文章没有完整载入：收到的数据已损坏。请重新打开这篇文章'],
    ['a chapter missing', [o, c1, att, end], '文章没有完整载入：收到的数据已损坏。请重新打开这篇文章'],
    ['a chapter before the outline', [c1, o, c2, att, end], '文章没有完整载入：收到的数据已损坏。请重新打开这篇文章'],
    ['a record of unknown kind', [o, { type: 'surprise' }, c1, c2, att, end], '文章没有完整载入：收到的数据已损坏。请重新打开这篇文章'],
    ['a chapter without its paragraphs', [o, { ...c1, paragraphs: 'x' }, c2, att, end], '文章没有完整载入：收到的数据已损坏。请重新打开这篇文章'],
    ['an error record without words', [o, { type: 'error' }], '服务器响应异常'],
  ])('%s fails with a message for the writer', (_name, records, message) => {
    expect(run(records)).toEqual({ phase: 'failed', error: message });
  });

  it('nothing after the end or a failure changes the outcome', () => {
    const done = run(GOOD, false);
    const events: ArticleStreamEvent[] = [{ type: 'error', error: 'late' }, { type: 'bodyEnded' }, { type: 'garbled' }];
    for (const e of events) expect(articleStreamReducer(done, e)).toBe(done);
    const failed = run([o, { type: 'error', error: 'first' }], false);
    expect(articleStreamReducer(failed, recordEvent(end))).toBe(failed);
  });
});

describe('reading the streamed body', () => {
  const BODY = body(GOOD);

  it('gives the article wherever the chunks are cut', async () => {
    const whole = await readArticleStream(streamOf([BODY]));
    for (let at = 1; at < BODY.length; at += 7) {
      expect(await readArticleStream(streamOf([BODY.slice(0, at), BODY.slice(at)])), `cut at byte ${at}`).toEqual(whole);
    }
  });

  it('a damaged version list comes through as it came: counting it while reading does not fail', async () => {
    const damaged = { ...chapter('c2', 'p2', ''), paragraphDrafts: { p2: [null, 7, { id: 'v-p2', content: 42 }] } };
    const reply = await readArticleStream(streamOf([body([GOOD[0], GOOD[1], damaged, ...GOOD.slice(3)])]));
    expect(reply.paragraphDrafts.p2).toEqual([null, 7, { id: 'v-p2', content: 42 }]);
  });

  it.each(['zh', 'en'] as const)('a body that stops at any byte before its end is an error (%s)', async (language) => {
    useLanguageStore.setState({ language });
    for (let at = 0; at < BODY.length; at++) {
      await expect(readArticleStream(streamOf([BODY.slice(0, at)])), `cut at byte ${at}`).rejects.toThrow(new StreamRecordError(CUT[language]));
    }
  });
});

describe('opening over the network', () => {
  function stubFetch(response: Response) {
    const fetchMock = vi.fn(async () => response);
    vi.stubGlobal('fetch', fetchMock);
    return fetchMock;
  }
  const envelope = (status: number, error: string, errCode: string) =>
    new Response(JSON.stringify({ success: false, error, errCode }), { status, headers: { 'Content-Type': 'application/json; charset=utf-8' } });
  const ndjson = (stream: ReadableStream<Uint8Array>) => new Response(stream, { headers: { 'Content-Type': 'application/x-ndjson; charset=utf-8' } });

  it('posts the article id with the app\'s language and gathers the records', async () => {
    useLanguageStore.setState({ language: 'en' });
    const fetchMock = stubFetch(ndjson(streamOf([body(GOOD)])));
    const reply = await articleSource.open('d1');
    expect(reply.chapters).toHaveLength(2);
    const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('/api/documents.open');
    expect(JSON.parse(init.body as string)).toEqual({ docId: 'd1' });
    expect((init.headers as Record<string, string>)['X-Language']).toBe('en');
  });

  it('a refusal before the first record is the service\'s own message', async () => {
    stubFetch(envelope(404, '文章不存在', 'NOT_FOUND'));
    await expect(articleSource.open('gone')).rejects.toThrow(new Error('文章不存在'));
  });

  it('a connection that breaks part-way is an error, not a shorter article', async () => {
    stubFetch(ndjson(streamOf([body(GOOD.slice(0, 2))], true)));
    await expect(articleSource.open('d1')).rejects.toThrow(new StreamRecordError(CUT.zh));
  });
});
