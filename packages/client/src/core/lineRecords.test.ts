import { afterEach, describe, expect, it } from 'vitest';
import { useLanguageStore } from './i18n';
import { StreamRecordError, createLineSplitter, readLineRecords } from './lineRecords';

const encode = (s: string) => new TextEncoder().encode(s);

// Records with text of one, two, three and four bytes per character, an escaped line end and
// a blank line between them (which is skipped).
const RECORDS = [{ type: 'a', text: '第一章 “引号” é 😀' }, { type: 'b', text: 'line\nbreak' }, { type: 'c', n: 3 }];
const BODY = encode(RECORDS.map((r) => JSON.stringify(r)).join('\n\n') + '\n');

function splitAll(chunks: Uint8Array[]) {
  const splitter = createLineSplitter();
  const lines = chunks.flatMap((c) => splitter.push(c));
  splitter.finish();
  return lines.map((l) => JSON.parse(l));
}

function bodyOf(chunks: Uint8Array[]): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(controller) {
      for (const c of chunks) controller.enqueue(c);
      controller.close();
    },
  });
}

afterEach(() => useLanguageStore.setState({ language: 'zh' }));

describe('splitting a body into records', () => {
  it('gives the same records wherever the body is cut in two, also inside a character or a record', () => {
    for (let at = 0; at <= BODY.length; at++) {
      expect(splitAll([BODY.slice(0, at), BODY.slice(at)]), `cut at byte ${at}`).toEqual(RECORDS);
    }
  });

  it('gives the same records when every byte comes on its own', () => {
    expect(splitAll(Array.from(BODY, (b) => Uint8Array.of(b)))).toEqual(RECORDS);
  });

  it.each([
    ['zh', '文章没有完整载入：连接在中途断开了。请重新打开这篇文章'],
    ['en', 'The article did not arrive in full: the connection broke off part-way. Open the article again'],
  ] as const)('a body ending inside a record, or inside a character, is an error (%s)', (language, message) => {
    useLanguageStore.setState({ language });
    const lastLineStart = BODY.lastIndexOf(0x0a, BODY.length - 2) + 1;
    const firstChar = BODY.indexOf(0xe7); // inside the first record's first Chinese character
    for (const at of [firstChar + 1, firstChar + 2, lastLineStart + 1, BODY.length - 1]) {
      const splitter = createLineSplitter();
      splitter.push(BODY.slice(0, at));
      expect(() => splitter.finish(), `cut at byte ${at}`).toThrow(new StreamRecordError(message));
    }
  });

  it('damaged bytes are an error, not characters guessed at', () => {
    const splitter = createLineSplitter();
    expect(() => splitter.push(Uint8Array.of(0x7b, 0xff, 0x7d, 0x0a))).toThrow(StreamRecordError);
  });
});

describe('reading the records of a streamed body', () => {
  /** Each record as read, with how many ticks of a 0 ms interval had run by then. */
  async function readWithTicks(budgetMs: number, readerWork: () => void = () => {}) {
    const seen: { record: unknown; ticks: number }[] = [];
    let ticks = 0;
    const ticker = setInterval(() => ticks++, 0);
    try {
      for await (const record of readLineRecords(bodyOf([BODY]), budgetMs)) {
        seen.push({ record, ticks });
        readerWork();
      }
    } finally {
      clearInterval(ticker);
    }
    expect(seen.map((s) => s.record)).toEqual(RECORDS);
    return seen.map((s) => s.ticks);
  }

  it('lets the page run between records once they have taken their time', async () => {
    // Every record costs the reader 3 ms, over a budget of 2: other tasks run in between.
    const busy = () => {
      const until = performance.now() + 3;
      while (performance.now() < until);
    };
    const atTicks = await readWithTicks(2, busy);
    expect(atTicks[2]).toBeGreaterThan(atTicks[0]);
  });

  it('reads a short body in one task', async () => {
    // Timers that follow timers wait 4 ms each in a browser: a pause per record made a small
    // article wait longer than it took to read.
    const atTicks = await readWithTicks(1_000);
    expect(atTicks[atTicks.length - 1]).toBe(atTicks[0]);
  });

  it.each([
    ['a line that is not JSON', '{"type":"a"}\nnot json\n'],
    ['a line that is not an object', '{"type":"a"}\n[1,2]\n'],
    ['a body cut inside its last record', '{"type":"a"}\n{"type":'],
  ])('%s ends the reading with an error', async (_name, text) => {
    const seen: unknown[] = [];
    await expect(
      (async () => {
        for await (const record of readLineRecords(bodyOf([encode(text)]))) seen.push(record);
      })(),
    ).rejects.toThrow(StreamRecordError);
    expect(seen).toEqual([{ type: 'a' }]);
  });
});
