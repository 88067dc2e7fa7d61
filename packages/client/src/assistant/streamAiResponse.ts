// The one streaming call of the client: POST /api/ai.chat, read as Server-Sent Events whose
// data are JSON pieces of thinking and answer text. It shares only the header builder and the
// plugin reply hook with the RPC client; no time limit applies, an answer may take minutes.
import { createParser, type EventSourceMessage } from 'eventsource-parser';
import { t } from '../core/i18n';
import { buildHeaders, notifyResponse } from '../core/rpc';
import type { ChatRequest } from './types';

export const CHAT_URL = '/api/ai.chat';

export interface StreamCallbacks {
  /** The whole thinking text received so far. */
  onThinking?: (text: string) => void;
  /** The whole answer text received so far. */
  onContent?: (text: string) => void;
  /** At most once per call, with a message ready to show. */
  onError?: (message: string) => void;
}

export interface StreamResult {
  content: string;
  thinking: string;
}

/** A cancelled exchange fails with the platform's abort error; callers treat it as a cancel. */
export function isAbortError(err: unknown): boolean {
  return typeof err === 'object' && err !== null && (err as { name?: unknown }).name === 'AbortError';
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The failure text of a stream event; a provider-shaped {message} object counts too. */
function eventError(value: unknown): string {
  if (typeof value === 'string') return value;
  if (isObject(value) && typeof value.message === 'string') return value.message;
  return '';
}

export async function streamAiResponse(
  request: ChatRequest,
  callbacks: StreamCallbacks,
  signal?: AbortSignal,
): Promise<StreamResult> {
  let reported = false;
  const fail = (message: string) => {
    if (reported) return;
    reported = true;
    callbacks.onError?.(message);
  };

  const attempt = async (isRetry: boolean): Promise<StreamResult> => {
    const empty: StreamResult = { content: '', thinking: '' };
    const headers = await buildHeaders();
    let response: Response;
    try {
      response = await fetch(CHAT_URL, {
        method: 'POST',
        headers,
        body: JSON.stringify(request),
        credentials: 'include',
        signal,
      });
    } catch (err) {
      if (!signal?.aborted && !isAbortError(err)) fail(t('error.network'));
      return empty;
    }

    // A JSON reply is an envelope (a refusal before any streaming), never a stream.
    if ((response.headers.get('content-type') ?? '').includes('application/json')) {
      const body: unknown = await response.json();
      if (!isObject(body) || body.success !== false) return empty;
      const error = typeof body.error === 'string' ? body.error : undefined;
      const verdict = await notifyResponse({ success: false, error, errCode: body.errCode, action: 'ai.chat' });
      if (verdict.handled) return verdict.retry && !isRetry ? attempt(true) : empty;
      fail(error || t('error.requestFailed'));
      return empty;
    }

    if (!response.ok) {
      response.body?.cancel().catch(() => {});
      fail(`${t('error.requestFailed')} (${response.status})`);
      return empty;
    }
    if (!response.body) {
      fail(t('error.readStream'));
      return empty;
    }

    let content = '';
    let thinking = '';
    let ended = false;
    const handle = (event: EventSourceMessage) => {
      // Events after the end in the same chunk are not handled.
      if (ended) return;
      const data = event.data.trim();
      if (data === '[DONE]') {
        ended = true;
        return;
      }
      let piece: unknown;
      try {
        piece = JSON.parse(data);
      } catch {
        return; // keep-alive or other text that is not ours
      }
      if (!isObject(piece)) return;
      const error = eventError(piece.error);
      if (error) {
        ended = true;
        fail(error);
        return;
      }
      // The answer so far was the model's thinking after all; the thinking event that follows
      // carries it again.
      if (piece.clearContent === true && content) {
        content = '';
        callbacks.onContent?.(content);
      }
      if (typeof piece.thinking === 'string' && piece.thinking) {
        thinking += piece.thinking;
        callbacks.onThinking?.(thinking);
      }
      if (typeof piece.content === 'string' && piece.content) {
        content += piece.content;
        callbacks.onContent?.(content);
      }
    };

    const parser = createParser({ onEvent: handle });
    // Streaming decode completes a character cut across chunks; it also drops a leading BOM.
    const decoder = new TextDecoder('utf-8');
    const reader = response.body.getReader();
    while (!ended) {
      const { done, value } = await reader.read();
      if (done) {
        // An event whose closing empty line never came is dropped: no reset({consume}).
        parser.feed(decoder.decode());
        break;
      }
      parser.feed(decoder.decode(value, { stream: true }));
    }
    if (ended) reader.cancel().catch(() => {});
    return { content, thinking };
  };

  return attempt(false);
}
