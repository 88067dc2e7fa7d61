import type { ClientPlugin } from './plugins/types';

const registry = vi.hoisted(() => ({ plugins: [] as ClientPlugin[] }));
vi.mock('./plugins/registry', () => ({ getPlugins: () => registry.plugins }));

import { useLanguageStore } from './i18n';
import { buildHeaders, rpc } from './rpc';

type Reply = { status: number; body?: string } | Error;

function json(status: number, body: unknown): Reply {
  return { status, body: JSON.stringify(body) };
}

function stubFetch(...replies: Reply[]) {
  const fetchMock = vi.fn(async (_url: string, _init: RequestInit) => {
    const next = replies.length > 1 ? replies.shift()! : replies[0];
    if (next instanceof Error) throw next;
    return new Response(next.body ?? null, { status: next.status });
  });
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

afterEach(() => {
  registry.plugins = [];
  vi.unstubAllGlobals();
  useLanguageStore.setState({ language: 'zh' });
});

describe('rpc request', () => {
  it('posts JSON to /api/<action> with credentials and an empty object by default', async () => {
    const fetchMock = stubFetch(json(200, { success: true, data: [1] }));
    await expect(rpc('documents.list')).resolves.toEqual([1]);
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe('/api/documents.list');
    expect(init).toMatchObject({ method: 'POST', credentials: 'include', body: '{}' });
    expect((init.headers as Record<string, string>)['Content-Type']).toBe('application/json');
  });
});

describe('rpc failures', () => {
  it.each([
    ['transport failure', new TypeError('Failed to fetch'), '网络请求失败'],
    ['500 with an error text', json(500, { success: false, error: '文档不存在' }), '文档不存在'],
    ['500 with an empty body', { status: 500 }, '服务器响应异常'],
    ['500 with an empty error text', json(500, { error: '' }), '服务器响应异常'],
    ['200 with a body that is not JSON', { status: 200, body: '<html>' }, '服务器响应异常'],
    ['200 without a body', { status: 200 }, '服务器响应异常'],
    ['success false with an error', json(200, { success: false, error: '标题不能为空', errCode: 'E1' }), '标题不能为空'],
    ['success false without an error', json(200, { success: false }), '服务器响应异常'],
  ] as [string, Reply, string][])('%s', async (_name, reply, message) => {
    stubFetch(reply);
    await expect(rpc('x.y')).rejects.toThrow(message);
  });

  it('uses the current language for its own words', async () => {
    useLanguageStore.setState({ language: 'en' });
    stubFetch({ status: 502 });
    await expect(rpc('x.y')).rejects.toThrow('Unexpected server response');
  });

  it('gives up after 30 s on a service that never answers', async () => {
    vi.useFakeTimers();
    vi.stubGlobal(
      'fetch',
      vi.fn(
        (_url: string, init: RequestInit) =>
          new Promise((_resolve, reject) => init.signal!.addEventListener('abort', () => reject(init.signal!.reason))),
      ),
    );
    const call = rpc('x.y');
    const outcome = expect(call).rejects.toThrow('网络请求失败');
    await vi.advanceTimersByTimeAsync(29999);
    let settled = false;
    call.catch(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
    vi.useRealTimers();
  });
});

describe('reply hooks', () => {
  it('resolves null data and still tells the plugins', async () => {
    const onResponse = vi.fn();
    registry.plugins = [{ id: 'p', request: { onResponse } }];
    stubFetch(json(200, { success: true, data: null }));
    await expect(rpc('settings.get')).resolves.toBeNull();
    expect(onResponse).toHaveBeenCalledWith({ success: true, data: null, action: 'settings.get' });
  });

  it('hands failures to plugins with error and errCode but no data', async () => {
    const onResponse = vi.fn();
    registry.plugins = [{ id: 'p', request: { onResponse } }];
    stubFetch(json(200, { success: false, data: 'x', error: 'no', errCode: 401 }));
    await expect(rpc('a.b')).rejects.toThrow('no');
    expect(onResponse).toHaveBeenCalledWith({ success: false, error: 'no', errCode: 401, action: 'a.b' });
  });

  it('retries once when a plugin asks every time, then ends with the plugin-handled error', async () => {
    registry.plugins = [{ id: 'auth', request: { onResponse: (r) => (r.success ? undefined : { retry: true }) } }];
    const fetchMock = stubFetch(json(200, { success: false, error: 'expired' }));
    const err = await rpc('a.b').catch((e) => e);
    expect(fetchMock).toHaveBeenCalledTimes(2);
    expect(err).toMatchObject({ name: 'PluginHandled', message: '__plugin_handled__' });
  });

  it('returns the retried call when the second attempt succeeds, with freshly built headers', async () => {
    let token = 0;
    registry.plugins = [
      {
        id: 'auth',
        request: {
          getHeaders: () => ({ Authorization: `t${++token}` }),
          onResponse: (r) => (r.success ? false : { retry: true }),
        },
      },
    ];
    const fetchMock = stubFetch(json(200, { success: false }), json(200, { success: true, data: 'ok' }));
    await expect(rpc('a.b', { id: 1 })).resolves.toBe('ok');
    expect(fetchMock.mock.calls.map(([, init]) => (init.headers as any).Authorization)).toEqual(['t1', 't2']);
    expect(fetchMock.mock.calls[1][1].body).toBe('{"id":1}');
  });

  it.each([
    ['true', true],
    ['an object without retry', {}],
  ])('a hook returning %s turns a success into the plugin-handled error', async (_n, verdict) => {
    registry.plugins = [{ id: 'p', request: { onResponse: () => verdict } }];
    stubFetch(json(200, { success: true, data: 1 }));
    await expect(rpc('a.b')).rejects.toMatchObject({ name: 'PluginHandled' });
  });

  it('stops at the first plugin that takes the reply; a rejecting hook fails the call', async () => {
    const later = vi.fn();
    registry.plugins = [
      { id: 'a', request: { onResponse: () => 'ignored' } },
      { id: 'b', request: { onResponse: async () => true } },
      { id: 'c', request: { onResponse: later } },
    ];
    stubFetch(json(200, { success: true }));
    await expect(rpc('a.b')).rejects.toMatchObject({ name: 'PluginHandled' });
    expect(later).not.toHaveBeenCalled();

    registry.plugins = [{ id: 'bad', request: { onResponse: () => Promise.reject(new Error('hook broke')) } }];
    await expect(rpc('a.b')).rejects.toThrow('hook broke');
  });
});

describe('buildHeaders', () => {
  it('merges plugin headers in registry order; later ones win, Content-Type included', async () => {
    registry.plugins = [
      { id: 'a', request: { getHeaders: () => ({ 'X-Token': 'a', 'X-A': '1' }) } },
      { id: 'b', request: { getHeaders: async () => ({ 'X-Token': 'b', 'Content-Type': 'application/json; charset=utf-8' }) } },
    ];
    await expect(buildHeaders()).resolves.toEqual({
      'Content-Type': 'application/json; charset=utf-8',
      'X-Token': 'b',
      'X-A': '1',
      'X-Language': 'zh',
    });
  });

  it("always carries the app's current language, whatever a plugin says", async () => {
    registry.plugins = [{ id: 'a', request: { getHeaders: () => ({ 'X-Language': 'fr' }) } }];
    const fetchMock = stubFetch(json(200, { success: true, data: null }));
    for (const language of ['en', 'zh'] as const) {
      useLanguageStore.setState({ language });
      await rpc('documents.list');
      expect((fetchMock.mock.calls.at(-1)![1].headers as Record<string, string>)['X-Language']).toBe(language);
    }
  });

  it('a rejecting header provider fails the call before anything is sent', async () => {
    registry.plugins = [{ id: 'a', request: { getHeaders: () => Promise.reject(new Error('no token')) } }];
    const fetchMock = stubFetch(json(200, { success: true }));
    await expect(rpc('a.b')).rejects.toThrow('no token');
    expect(fetchMock).not.toHaveBeenCalled();
  });
});
