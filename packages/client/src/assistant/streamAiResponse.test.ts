import type { ClientPlugin } from '../core/plugins/types';

const registry = vi.hoisted(() => ({ plugins: [] as ClientPlugin[] }));
vi.mock('../core/plugins/registry', () => ({ getPlugins: () => registry.plugins }));

import { useLanguageStore } from '../core/i18n';
import { streamAiResponse } from './streamAiResponse';
import type { ChatRequest } from './types';

const request: ChatRequest = {
  docId: 'd1',
  convId: 'c1',
  turnId: 't1',
  messages: [{ role: 'user', content: '请提出意见和建议。' }],
  reviewType: 'paragraph',
};

const bytes = (s: string) => new TextEncoder().encode(s);

/** A body that hands out each chunk by itself; `cancelled` tells whether the reader gave up. */
function streamBody(chunks: (string | Uint8Array)[], signal?: AbortSignal) {
  const state = { cancelled: false };
  let i = 0;
  const body = new ReadableStream<Uint8Array>({
    pull(controller) {
      if (i < chunks.length) {
        const c = chunks[i++];
        controller.enqueue(typeof c === 'string' ? bytes(c) : c);
        return;
      }
      if (!signal) {
        controller.close();
        return;
      }
      // Stays open until the exchange is aborted, as a slow provider would.
      return new Promise<void>((resolve) => {
        signal.addEventListener('abort', () => {
          controller.error(new DOMException('The operation was aborted.', 'AbortError'));
          resolve();
        });
      });
    },
    cancel() {
      state.cancelled = true;
    },
  });
  return { body, state };
}

type FetchReply = Response | Error | ((init: RequestInit) => Response | Promise<Response>);

function stubFetch(...replies: FetchReply[]) {
  const fetchMock = vi.fn(async (_url: string, init: RequestInit) => {
    const next = replies.length > 1 ? replies.shift()! : replies[0];
    if (next instanceof Error) throw next;
    return typeof next === 'function' ? next(init) : next;
  });
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

const sse = (chunks: (string | Uint8Array)[]) => {
  const { body, state } = streamBody(chunks);
  return { response: new Response(body, { headers: { 'Content-Type': 'text/event-stream' } }), state };
};
const envelope = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json; charset=utf-8' } });

function recorder() {
  const calls: string[] = [];
  return {
    calls,
    callbacks: {
      onThinking: (t: string) => calls.push(`thinking:${t}`),
      onContent: (t: string) => calls.push(`content:${t}`),
      onError: (m: string) => calls.push(`error:${m}`),
    },
  };
}

afterEach(() => {
  registry.plugins = [];
  vi.unstubAllGlobals();
  useLanguageStore.setState({ language: 'zh' });
});

describe('streamAiResponse request', () => {
  it('posts the request as JSON with plugin headers, cookies and the abort signal', async () => {
    registry.plugins = [{ id: 'auth', request: { getHeaders: () => ({ Authorization: 'Bearer x' }) } }];
    const fetchMock = stubFetch(sse(['data: [DONE]\n\n']).response);
    const signal = new AbortController().signal;
    await streamAiResponse({ ...request, answerId: undefined, reviewFocus: { line: 3 } }, {}, signal);
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe('/api/ai.chat');
    expect(init).toMatchObject({ method: 'POST', credentials: 'include', signal });
    expect(init.headers).toEqual({ 'Content-Type': 'application/json', Authorization: 'Bearer x', 'X-Language': 'zh' });
    expect(JSON.parse(init.body as string)).toEqual({ ...request, reviewFocus: { line: 3 } });
    expect(init.body).not.toContain('answerId');
  });
});

describe('streamAiResponse over scripted streams', () => {
  const piece = (obj: object) => `data: ${JSON.stringify(obj)}\n\n`;
  const utf8 = bytes(piece({ content: '你好' }));
  const cut = utf8.indexOf(0xe4) + 1; // inside the three bytes of 你

  it.each<[string, (string | Uint8Array)[], string[], { content: string; thinking: string }]>([
    [
      'accumulated text, thinking before content within one event',
      [piece({ thinking: 'a' }), piece({ thinking: 'b', content: 'X' }), piece({ content: 'Y' }), 'data: [DONE]\n\n'],
      ['thinking:a', 'thinking:ab', 'content:X', 'content:XY'],
      { content: 'XY', thinking: 'ab' },
    ],
    [
      'a chunk boundary inside a UTF-8 character',
      [utf8.slice(0, cut), utf8.slice(cut)],
      ['content:你好'],
      { content: '你好', thinking: '' },
    ],
    [
      'chunk boundaries inside a line and between a line and its empty line',
      ['da', 'ta: {"content":', '"a"}\n', '\n', 'data: {"content":"b"}\n\n'],
      ['content:a', 'content:ab'],
      { content: 'ab', thinking: '' },
    ],
    [
      'data over several lines joined with LF',
      ['data: {"content":\ndata: "multi"}\n\n'],
      ['content:multi'],
      { content: 'multi', thinking: '' },
    ],
    [
      'a last event without its empty line is dropped; no [DONE] is no error',
      [piece({ content: 'kept' }), 'data: {"content":"lost"}\n'],
      ['content:kept'],
      { content: 'kept', thinking: '' },
    ],
    [
      '[DONE] with blanks and line breaks ends the stream, later events in the chunk unhandled',
      [piece({ content: 'a' }) + 'data:   \ndata:  [DONE]  \n\n' + piece({ content: 'late' })],
      ['content:a'],
      { content: 'a', thinking: '' },
    ],
    [
      'keep-alive text, comments, other fields, CR and CRLF line ends, a byte-order mark',
      ['\ufeff: ping\r\n\r\n', 'event: delta\rid: 7\rretry: 10\rdata: {"content":"a"}\r\r', 'data: keep-alive\r\n\r\n', piece({ content: 'b' })],
      ['content:a', 'content:ab'],
      { content: 'ab', thinking: '' },
    ],
    [
      'an error after content: one report, content kept, nothing after it handled',
      [piece({ content: 'part' }), piece({ error: '模型过载' }) + piece({ content: 'more' }), piece({ error: 'second' })],
      ['content:part', 'error:模型过载'],
      { content: 'part', thinking: '' },
    ],
    [
      'answer text taken back as thinking once a bare </think> showed it was thinking',
      [piece({ content: 'weigh it' }), piece({ clearContent: true }) + piece({ thinking: 'weigh it' }), piece({ content: 'Answer.' })],
      ['content:weigh it', 'content:', 'thinking:weigh it', 'content:Answer.'],
      { content: 'Answer.', thinking: 'weigh it' },
    ],
  ])('%s', async (_name, chunks, expectedCalls, result) => {
    stubFetch(sse(chunks).response);
    const rec = recorder();
    await expect(streamAiResponse(request, rec.callbacks)).resolves.toEqual(result);
    expect(rec.calls).toEqual(expectedCalls);
  });

  it('cancels the body once [DONE] or an error event has ended the stream', async () => {
    for (const end of ['data: [DONE]\n\n', piece({ error: 'x' })]) {
      const { response, state } = sse([piece({ content: 'a' }), end, piece({ content: 'never read' })]);
      stubFetch(response);
      await streamAiResponse(request, {});
      expect(state.cancelled).toBe(true);
    }
  });
});

describe('streamAiResponse failures', () => {
  it.each<[string, FetchReply, string[]]>([
    ['no response at all', new TypeError('Failed to fetch'), ['error:网络请求失败']],
    ['status 500 with an HTML body', new Response('<html>oops</html>', { status: 500, headers: { 'Content-Type': 'text/html' } }), ['error:请求失败 (500)']],
    ['a JSON refusal with its message', envelope({ success: false, error: '还没有设置 AI 模型', errCode: 'AI_NOT_CONFIGURED' }, 400), ['error:还没有设置 AI 模型']],
    ['a JSON refusal without a message', envelope({ success: false }), ['error:请求失败']],
    ['a JSON reply that succeeded', envelope({ success: true, data: null }), []],
    ['a success status without a body', new Response(null, { status: 200, headers: { 'Content-Type': 'text/event-stream' } }), ['error:无法读取响应流']],
  ])('%s', async (_name, reply, calls) => {
    stubFetch(reply);
    const rec = recorder();
    await expect(streamAiResponse(request, rec.callbacks)).resolves.toEqual({ content: '', thinking: '' });
    expect(rec.calls).toEqual(calls);
  });

  it('words the status failure in the current language', async () => {
    useLanguageStore.setState({ language: 'en' });
    stubFetch(new Response('', { status: 502 }));
    const rec = recorder();
    await streamAiResponse(request, rec.callbacks);
    expect(rec.calls).toEqual(['error:Request failed (502)']);
  });

  it('fails with the parse error when a reply labelled JSON is not JSON', async () => {
    stubFetch(new Response('<html>', { headers: { 'Content-Type': 'application/json' } }));
    await expect(streamAiResponse(request, {})).rejects.toThrow(SyntaxError);
  });

  it('lets a plugin take a refusal over: quietly, or with one retry of the whole request', async () => {
    const seen: unknown[] = [];
    let verdict: unknown = true;
    registry.plugins = [{ id: 'p', request: { onResponse: (reply) => (seen.push(reply), verdict) } }];
    const refusal = { success: false, error: 'login needed', errCode: 401 };

    stubFetch(envelope(refusal));
    const rec = recorder();
    await expect(streamAiResponse(request, rec.callbacks)).resolves.toEqual({ content: '', thinking: '' });
    expect(rec.calls).toEqual([]);
    expect(seen).toEqual([{ success: false, error: 'login needed', errCode: 401, action: 'ai.chat' }]);

    verdict = { retry: true };
    const fetchMock = stubFetch(envelope(refusal), sse(['data: {"content":"after login"}\n\n']).response);
    await expect(streamAiResponse(request, {})).resolves.toEqual({ content: 'after login', thinking: '' });
    expect(fetchMock).toHaveBeenCalledTimes(2);

    // A retry that is refused again is not retried once more.
    const again = stubFetch(() => envelope(refusal));
    await expect(streamAiResponse(request, rec.callbacks)).resolves.toEqual({ content: '', thinking: '' });
    expect(again).toHaveBeenCalledTimes(2);
    expect(rec.calls).toEqual([]);
  });
});

describe('streamAiResponse cancelled', () => {
  it('before the headers: empty texts and no message', async () => {
    const controller = new AbortController();
    const fetchMock = stubFetch(
      (init) =>
        new Promise<Response>((_, reject) =>
          init.signal!.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))),
        ),
    );
    const rec = recorder();
    const pending = streamAiResponse(request, rec.callbacks, controller.signal);
    await vi.waitFor(() => expect(fetchMock).toHaveBeenCalled());
    controller.abort();
    await expect(pending).resolves.toEqual({ content: '', thinking: '' });
    expect(rec.calls).toEqual([]);
  });

  it('during the body: fails with the abort error after the text so far was shown', async () => {
    const controller = new AbortController();
    const { body } = streamBody(['data: {"content":"partial"}\n\n'], controller.signal);
    stubFetch(new Response(body, { headers: { 'Content-Type': 'text/event-stream' } }));
    const rec = recorder();
    const pending = streamAiResponse(request, {
      ...rec.callbacks,
      onContent: (text) => {
        rec.callbacks.onContent(text);
        controller.abort();
      },
    }, controller.signal);
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    expect(rec.calls).toEqual(['content:partial']);
  });
});
