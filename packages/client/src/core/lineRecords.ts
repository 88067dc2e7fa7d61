// Newline-delimited JSON read from a streamed response body: one record per line, each
// parsed only once its line is whole, whatever the chunk boundaries (a line or a UTF-8
// character may be cut anywhere between chunks).
import { t } from './i18n';

/** The body did not arrive whole or is not what the service writes. */
export class StreamRecordError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'StreamRecordError';
  }
}

export interface LineSplitter {
  /** The lines this chunk completes, in order, without their line ends; blank lines are skipped. */
  push(chunk: Uint8Array): string[];
  /** The body has ended: text left over without its line end is a record cut short. */
  finish(): void;
}

export function createLineSplitter(): LineSplitter {
  // Fatal: a damaged byte is an error to report, not a character to guess.
  const decoder = new TextDecoder('utf-8', { fatal: true });
  let pending = '';
  const decode = (chunk?: Uint8Array) => {
    try {
      return chunk ? decoder.decode(chunk, { stream: true }) : decoder.decode();
    } catch {
      // At the end, bytes held back as the start of a character are a character cut short.
      throw new StreamRecordError(t(chunk ? 'error.streamGarbled' : 'error.streamCut'));
    }
  };
  return {
    push(chunk) {
      pending += decode(chunk);
      const lines: string[] = [];
      let start = 0;
      for (let end = pending.indexOf('\n'); end !== -1; end = pending.indexOf('\n', start)) {
        const line = pending.slice(start, end);
        if (line.trim() !== '') lines.push(line);
        start = end + 1;
      }
      pending = pending.slice(start);
      return lines;
    },
    finish() {
      const rest = pending + decode();
      pending = '';
      if (rest.trim() !== '') throw new StreamRecordError(t('error.streamCut'));
    },
  };
}

/** One line's record; a line that is not a JSON object means the body is damaged. */
export function parseRecord(line: string): Record<string, unknown> {
  let value: unknown;
  try {
    value = JSON.parse(line);
  } catch {
    throw new StreamRecordError(t('error.streamGarbled'));
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) throw new StreamRecordError(t('error.streamGarbled'));
  return value as Record<string, unknown>;
}

/**
 * How long the records may be parsed and taken in before the page gets its turn: short enough
 * for input and frames to go on, long enough that a small article is read in one task.
 */
export const PARSE_BUDGET_MS = 8;

/**
 * A task after the ones already queued, so that input, frames and other replies go first. A
 * posted message and not a timer: timers that follow timers wait at least 4 ms each, which made
 * a 13-record article take 50 ms of waiting. Not a prioritised continuation either
 * (`scheduler.yield`): that ran ahead of frames and of other replies, and the paragraph shown
 * while the article arrives waited behind the whole body.
 */
export function nextTask(): Promise<void> {
  if (typeof MessageChannel === 'undefined') return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/**
 * The records of a body, parsed one at a time, with a pause for the page whenever they (and what
 * the reader does with each) have taken `budgetMs`; throws StreamRecordError when the body ends
 * inside a record or holds something else.
 *
 * The body itself is read as fast as it comes, apart from the parsing, so the request is
 * finished as soon as the service has written the reply, however long the parsing takes.
 */
export async function* readLineRecords(
  body: ReadableStream<Uint8Array>,
  budgetMs = PARSE_BUDGET_MS,
): AsyncGenerator<Record<string, unknown>> {
  const reader = body.getReader();
  const chunks: Uint8Array[] = [];
  let ended = false;
  let failure: { error: unknown } | null = null;
  // What the parsing side waits on while no chunk is held.
  const waiting: { wake?: () => void } = {};
  const pump = (async () => {
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        waiting.wake?.();
      }
    } catch (error) {
      failure = { error };
    } finally {
      ended = true;
      waiting.wake?.();
    }
  })();

  const lines = createLineSplitter();
  let finished = false;
  let taskStart = performance.now();
  const pause = async () => {
    if (performance.now() - taskStart < budgetMs) return;
    await nextTask();
    taskStart = performance.now();
  };
  try {
    for (;;) {
      const chunk = chunks.shift();
      if (chunk) {
        for (const line of lines.push(chunk)) {
          yield parseRecord(line);
          await pause();
        }
        continue;
      }
      if (failure) throw (failure as { error: unknown }).error;
      if (ended) break;
      await new Promise<void>((resolve) => (waiting.wake = resolve));
      waiting.wake = undefined;
      // A chunk arrives in a task of its own.
      taskStart = performance.now();
    }
    lines.finish();
    finished = true;
  } finally {
    // Left early (an error, or the reader stopped): the rest of the body is not wanted. A
    // cancel that fails has nothing left to stop.
    if (!finished && !ended) await reader.cancel().catch(() => undefined);
    await pump;
  }
}
