// The one way to call a service action: POST /api/<action> on the page's own origin,
// unwrapped from the reply envelope, with the plugins' header and reply hooks around it.
import { accessTokenHeader } from './accessToken';
import { request } from './request';
import { t, useLanguageStore } from './i18n';
import { getPlugins } from './plugins/registry';
import type { ActionReply, ReplyVerdict } from './plugins/types';

export type { ActionReply, ReplyVerdict } from './plugins/types';

export const RPC_TIMEOUT_MS = 30000;
export const PLUGIN_HANDLED = 'PluginHandled';

export function pluginHandledError(): Error {
  const err = new Error('__plugin_handled__');
  err.name = PLUGIN_HANDLED;
  return err;
}

export function isPluginHandled(err: unknown): boolean {
  return err instanceof Error && err.name === PLUGIN_HANDLED;
}

/**
 * The service words its errors and the AI's prompt in the app's language, not the system's,
 * so every request says which one the app shows, and carries this session's access token; a
 * plugin can change neither.
 */
export async function buildHeaders(): Promise<Record<string, string>> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  for (const plugin of getPlugins()) {
    const getHeaders = plugin.request?.getHeaders;
    if (!getHeaders) continue;
    Object.assign(headers, await getHeaders());
  }
  headers['X-Language'] = useLanguageStore.getState().language;
  Object.assign(headers, accessTokenHeader());
  return headers;
}

export const NETWORK_ERROR = 'NetworkError';

/** The service could not be reached at all (as opposed to refusing or failing a request). */
export function isNetworkError(err: unknown): boolean {
  return err instanceof Error && err.name === NETWORK_ERROR;
}

export async function notifyResponse(reply: ActionReply): Promise<ReplyVerdict> {
  for (const plugin of getPlugins()) {
    const onResponse = plugin.request?.onResponse;
    if (!onResponse) continue;
    const verdict = await onResponse(reply);
    if (verdict === true) return { handled: true, retry: false };
    if (typeof verdict === 'object' && verdict !== null) return { handled: true, retry: Boolean((verdict as { retry?: unknown }).retry) };
  }
  return { handled: false, retry: false };
}

interface Envelope {
  success?: unknown;
  data?: unknown;
  error?: unknown;
  errCode?: unknown;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** For calls that may take long: with a signal the call has no time limit, its owner stops it. */
export interface RpcOptions {
  signal?: AbortSignal;
}

export async function rpc<T = any>(action: string, params: object = {}, isRetry = false, options: RpcOptions = {}): Promise<T> {
  const headers = await buildHeaders();
  let result;
  try {
    result = await request<Envelope>({
      url: `/api/${action}`,
      method: 'POST',
      data: params ?? {},
      headers,
      timeout: RPC_TIMEOUT_MS,
      credentials: 'include',
      signal: options.signal,
    });
  } catch (err) {
    // A call its caller stopped ends as the caller's own abort, not as a network failure.
    if (options.signal?.aborted) throw err;
    const failure = new Error(t('error.network'));
    failure.name = NETWORK_ERROR;
    throw failure;
  }

  const body = result.data;
  if (result.statusCode !== 200) {
    if (isObject(body) && typeof body.error === 'string' && body.error !== '') throw new Error(body.error);
    throw new Error(t('error.server'));
  }
  if (!isObject(body)) throw new Error(t('error.server'));

  const succeeded = body.success === true;
  const reply: ActionReply = succeeded
    ? { success: body.success as boolean, data: body.data, action }
    : { success: body.success as boolean, error: body.error as string | undefined, errCode: body.errCode, action };

  const verdict = await notifyResponse(reply);
  if (verdict.handled) {
    if (verdict.retry && !isRetry) return rpc<T>(action, params, true, options);
    throw pluginHandledError();
  }

  if (!succeeded) {
    const message = typeof body.error === 'string' && body.error !== '' ? body.error : t('error.server');
    throw new Error(message);
  }
  return body.data as T;
}

export const client = { rpc };
