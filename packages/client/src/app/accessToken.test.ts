// The access token travels from where the page learns it (the shell's bridge, or the address
// a browser was opened on) to every request the page makes to the service's actions.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { streamAiResponse } from '../assistant/streamAiResponse';
import type { ChatRequest } from '../assistant/types';
import {
  ACCESS_TOKEN_HEADER,
  ACCESS_TOKEN_SESSION_KEY,
  accessToken,
  adoptAccessTokenFromAddress,
  resetAccessTokenForTest,
} from '../core/accessToken';
import { rpc } from '../core/rpc';
import { exportDocument } from '../pages/index/exportDocument';
import { articleSource } from '../workspace/session/articleStream';
import { saveDraftSnapshotOnExit } from '../workspace/session/snapshots';
import type { Article } from '../workspace/types';

const TOKEN = 'ab'.repeat(32);

function refusal(): Response {
  return new Response(JSON.stringify({ success: false, error: '拒绝', errCode: 'X' }), {
    status: 200,
    headers: { 'Content-Type': 'application/json' },
  });
}

const fetchMock = vi.fn(async (_url: string, _init: RequestInit) => refusal());

beforeEach(() => {
  vi.stubGlobal('fetch', fetchMock);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  fetchMock.mockClear();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete window.__QUILLORA_BRIDGE__;
  window.sessionStorage.clear();
  resetAccessTokenForTest();
  window.history.replaceState(null, '', '/');
});

// Every way the page reaches the service: actions, both streams, the download and the
// snapshot sent while the page goes away.
const callers: [string, () => Promise<unknown>][] = [
  ['an action', () => rpc('documents.list')],
  ['the article stream', () => articleSource.open('doc-1')],
  ['the AI answer stream', () => streamAiResponse({ docId: 'doc-1' } as ChatRequest, {})],
  ['an export download', () => exportDocument({ id: 'doc-1', title: 't' } as Article, 'md')],
  ['the snapshot sent on leaving', async () => saveDraftSnapshotOnExit('doc-1', 'p:c1/p1', 'text', 'v1', 'zh')],
];

async function headersSentBy(call: () => Promise<unknown>): Promise<Record<string, string>[]> {
  await call().catch(() => undefined);
  const sent = fetchMock.mock.calls.filter(([url]) => String(url).startsWith('/api/'));
  expect(sent.length).toBeGreaterThan(0);
  return sent.map(([, init]) => (init.headers ?? {}) as Record<string, string>);
}

describe('every request to the service', () => {
  it.each(callers)('%s carries the token the shell handed over', async (_name, call) => {
    window.__QUILLORA_BRIDGE__ = { invoke: vi.fn(async () => null), accessToken: TOKEN };
    for (const headers of await headersSentBy(call)) expect(headers[ACCESS_TOKEN_HEADER]).toBe(TOKEN);
  });

  it.each(callers)('%s carries the token of the address the browser opened', async (_name, call) => {
    window.history.replaceState(null, '', `/?token=${TOKEN}#/pages/index/index`);
    adoptAccessTokenFromAddress();
    for (const headers of await headersSentBy(call)) expect(headers[ACCESS_TOKEN_HEADER]).toBe(TOKEN);
  });

  it.each(callers)('%s carries no token header where the service has none', async (_name, call) => {
    for (const headers of await headersSentBy(call)) expect(headers).not.toHaveProperty(ACCESS_TOKEN_HEADER);
  });
});

describe('the token in the address', () => {
  it('leaves the address bar, keeping the rest of the address, and lasts the session', () => {
    window.history.replaceState(null, '', `/index.html?lang=en&token=${TOKEN}#/pages/edit/edit?id=1`);
    adoptAccessTokenFromAddress();
    expect(window.location.search).toBe('?lang=en');
    expect(window.location.hash).toBe('#/pages/edit/edit?id=1');
    expect(window.location.pathname).toBe('/index.html');
    // A reload: the address has no token any more, the tab's session still holds it.
    resetAccessTokenForTest();
    adoptAccessTokenFromAddress();
    expect(accessToken()).toBe(TOKEN);
    expect(window.sessionStorage.getItem(ACCESS_TOKEN_SESSION_KEY)).toBe(TOKEN);
  });

  it('still works for this page where the tab cannot store it', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('disabled', 'SecurityError');
    });
    window.history.replaceState(null, '', `/?token=${TOKEN}`);
    adoptAccessTokenFromAddress();
    expect(accessToken()).toBe(TOKEN);
    expect(window.location.search).toBe('');
  });

  it("gives way to the shell's own token", () => {
    window.sessionStorage.setItem(ACCESS_TOKEN_SESSION_KEY, 'cd'.repeat(32));
    window.__QUILLORA_BRIDGE__ = { invoke: vi.fn(async () => null), accessToken: TOKEN };
    expect(accessToken()).toBe(TOKEN);
  });
});
