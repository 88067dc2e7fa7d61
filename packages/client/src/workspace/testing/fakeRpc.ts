import { vi } from 'vitest';
import { client } from '../../core/rpc';
import { STREAMED_ACTION, articleSource, type ArticleLoadReply } from '../session/articleStream';

export interface RpcCall {
  action: string;
  params: Record<string, unknown>;
}

type Handler = (params: Record<string, unknown>) => unknown;

/**
 * Replaces the service with handlers per action. A handler may return a value, a promise (to
 * hold a reply back) or throw. Every call is recorded in order.
 */
export function fakeRpc(handlers: Record<string, Handler>) {
  const calls: RpcCall[] = [];
  const spy = vi.spyOn(client, 'rpc').mockImplementation((async (action: string, params: object = {}) => {
    calls.push({ action, params: params as Record<string, unknown> });
    const handler = handlers[action];
    if (!handler) throw new Error(`no fake for ${action}`);
    return handler(params as Record<string, unknown>);
  }) as typeof client.rpc);
  // The streamed open answers from the same table, under its action's name.
  const openSpy = vi.spyOn(articleSource, 'open').mockImplementation(async (docId: string) => {
    calls.push({ action: STREAMED_ACTION, params: { docId } });
    const handler = handlers[STREAMED_ACTION];
    if (!handler) throw new Error(`no fake for ${STREAMED_ACTION}`);
    return handler({ docId }) as ArticleLoadReply;
  });
  return {
    calls,
    handlers,
    count: (action: string) => calls.filter((c) => c.action === action).length,
    restore: () => {
      spy.mockRestore();
      openSpy.mockRestore();
    },
  };
}

export { deferred } from '../../core/test/deferred';
