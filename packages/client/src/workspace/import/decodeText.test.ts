import './testing/windows1252Decoder';
import { describe, expect, it } from 'vitest';
import { decodeAs, readTextBytes } from './decodeText';
import fixtures from './fixtures/fixtures.json';

const utf8 = (s: string) => new TextEncoder().encode(s);
const bytes = (...parts: (number[] | Uint8Array)[]) => Uint8Array.from(parts.flatMap((p) => Array.from(p)));
const fromBase64 = (b64: string) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));

// "第一章 风起\n天亮了，城门开了。" as GB18030 (the same bytes as GBK for these characters).
const GB18030 = [
  0xb5, 0xda, 0xd2, 0xbb, 0xd5, 0xc2, 0x20, 0xb7, 0xe7, 0xc6, 0xf0, 0x0a, 0xcc, 0xec, 0xc1, 0xc1, 0xc1, 0xcb, 0xa3,
  0xac, 0xb3, 0xc7, 0xc3, 0xc5, 0xbf, 0xaa, 0xc1, 0xcb, 0xa1, 0xa3,
];
// "天亮了" in UTF-16 both ways.
const UTF16LE = [0x29, 0x59, 0xae, 0x4e, 0x86, 0x4e];
const UTF16BE = [0x59, 0x29, 0x4e, 0xae, 0x4e, 0x86];

const textFixtures = fixtures.filter((f) => f.text !== null).map((f) => [f.file, f.encoding, fromBase64(f.base64), f.text as string] as const);

describe('reading a text file in the encoding it was saved in', () => {
  // Files made with iconv from texts of ours (fixtures/make-fixtures.sh): English with curly
  // quotes in Windows-1252, Traditional Chinese in Big5, Japanese in Shift-JIS, English notes
  // with a few Chinese words in GB18030, UTF-16 both ways round without a byte-order mark.
  it.each(textFixtures)('%s is read as %s', (_file, encoding, input, text) => {
    const reading = readTextBytes(input);
    expect(reading.ok && reading.decoded.encoding).toBe(encoding);
    expect(reading.ok && reading.decoded.text).toBe(text);
    expect(reading.ok && reading.decoded.problem).toBeUndefined();
  });

  it.each([
    ['UTF-8 without a mark', utf8('第一章 风起\r\nIt begins.'), 'utf-8', '第一章 风起\r\nIt begins.'],
    ['plain ASCII', utf8('Chapter 1\nIt begins.'), 'utf-8', 'Chapter 1\nIt begins.'],
    ['UTF-8 with a mark (the mark is dropped)', bytes([0xef, 0xbb, 0xbf], utf8('楔子')), 'utf-8', '楔子'],
    ['UTF-16 LE with a mark', bytes([0xff, 0xfe], UTF16LE), 'utf-16le', '天亮了'],
    ['UTF-16 BE with a mark', bytes([0xfe, 0xff], UTF16BE), 'utf-16be', '天亮了'],
    ['GB18030 (not valid UTF-8)', Uint8Array.from(GB18030), 'gb18030', '第一章 风起\n天亮了，城门开了。'],
    ['UTF-16 LE of ASCII without a mark', bytes(...Array.from(utf8('Chapter 1')).map((b) => [b, 0])), 'utf-16le', 'Chapter 1'],
    [
      'UTF-8 with one damaged byte stays UTF-8',
      bytes(utf8('第一章 风起。'.repeat(30)), [0xff], utf8('完')),
      'utf-8',
      `${'第一章 风起。'.repeat(30)}\ufffd完`,
    ],
  ])('%s', (_name, input, encoding, text) => {
    const reading = readTextBytes(input);
    expect(reading.ok && reading.decoded.encoding).toBe(encoding);
    expect(reading.ok && reading.decoded.text).toBe(text);
  });

  it('is sure of what the detector knows, and says so when the choice was a guess', () => {
    const sure = (file: string) => {
      const f = fixtures.find((x) => x.file === file)!;
      const reading = readTextBytes(fromBase64(f.base64));
      return reading.ok && !reading.detection.unsure;
    };
    expect(sure('traditional.big5.txt')).toBe(true);
    expect(sure('english-curly.cp1252.txt')).toBe(true);
    // The detector takes the few Chinese words among English for Latin letters.
    expect(sure('notes-few-chinese.gb18030.txt')).toBe(false);
    expect(sure('simplified.utf16le.txt')).toBe(false);
  });

  it.each([
    ['an empty file', new Uint8Array(0), { kind: 'empty' }],
    ['NUL bytes', new Uint8Array(64), { kind: 'notText', percent: 100 }],
    ['binary garbage', Uint8Array.from({ length: 512 }, (_, i) => (i * 37 + 11) % 256), { kind: 'notText' }],
    ['a PNG header and zeros', bytes([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], new Uint8Array(40)), { kind: 'notText' }],
    ['a gzip file', fromBase64(fixtures.find((f) => f.text === null)!.base64), { kind: 'notText' }],
  ])('refuses %s, naming the reason', (_name, input, problem) => {
    const reading = readTextBytes(input);
    expect(reading.ok).toBe(false);
    if (!reading.ok) expect(reading.problem).toMatchObject(problem);
    if (!reading.ok && reading.problem.kind === 'notText') expect(reading.problem.percent).toBeGreaterThan(5);
  });
});

describe('reading in an encoding the writer chose', () => {
  const big5 = fixtures.find((f) => f.encoding === 'big5')!;

  it('shows the garble of a wrong choice and counts the bytes it could not read', () => {
    const wrong = decodeAs(fromBase64(big5.base64), 'gb18030');
    expect(wrong.text).not.toBe(big5.text);
    expect(wrong.text.split('\n').length).toBe(big5.text!.split('\n').length);
    const utf8Reading = decodeAs(fromBase64(big5.base64), 'utf-8');
    expect(utf8Reading.undecodable).toBeGreaterThan(0);
    expect(decodeAs(fromBase64(big5.base64), 'big5')).toEqual({ encoding: 'big5', text: big5.text, undecodable: 0 });
  });

  it('refuses a reading that is mostly control codes, naming the encoding chosen', () => {
    const utf16 = fixtures.find((f) => f.encoding === 'utf-16be')!;
    expect(decodeAs(fromBase64(utf16.base64), 'windows-1252').problem).toEqual({ kind: 'notText', percent: 50, encoding: 'windows-1252' });
  });

  it('refuses a text over the limit with its length, and one of blanks only', () => {
    expect(decodeAs(utf8('字'.repeat(2000001)), 'utf-8').problem).toEqual({ kind: 'tooLarge', chars: 2000001, limit: 2000000 });
    expect(decodeAs(utf8('字'.repeat(2000000)), 'utf-8').problem).toBeUndefined();
    expect(decodeAs(utf8(' \n\u3000\n'), 'utf-8').problem).toEqual({ kind: 'empty' });
  });
});
