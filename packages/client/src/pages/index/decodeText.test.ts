import { describe, expect, it } from 'vitest';
import { decodeTextFile } from './decodeText';

const utf8 = (s: string) => new TextEncoder().encode(s);
const bytes = (...parts: (number[] | Uint8Array)[]) => Uint8Array.from(parts.flatMap((p) => Array.from(p)));

// "第一章 风起\n天亮了，城门开了。" as GB18030 (the same bytes as GBK for these characters).
const GB18030 = [
  0xb5, 0xda, 0xd2, 0xbb, 0xd5, 0xc2, 0x20, 0xb7, 0xe7, 0xc6, 0xf0, 0x0a, 0xcc, 0xec, 0xc1, 0xc1, 0xc1, 0xcb, 0xa3,
  0xac, 0xb3, 0xc7, 0xc3, 0xc5, 0xbf, 0xaa, 0xc1, 0xcb, 0xa1, 0xa3,
];
// "天亮了" in UTF-16 both ways.
const UTF16LE = [0x29, 0x59, 0xae, 0x4e, 0x86, 0x4e];
const UTF16BE = [0x59, 0x29, 0x4e, 0xae, 0x4e, 0x86];

describe('decodeTextFile', () => {
  it.each([
    ['UTF-8 without a mark', utf8('第一章 风起\r\nIt begins.'), '第一章 风起\r\nIt begins.'],
    ['UTF-8 with a mark (the mark is dropped)', bytes([0xef, 0xbb, 0xbf], utf8('楔子')), '楔子'],
    ['UTF-16 LE with a mark', bytes([0xff, 0xfe], UTF16LE), '天亮了'],
    ['UTF-16 BE with a mark', bytes([0xfe, 0xff], UTF16BE), '天亮了'],
    ['GB18030 (not valid UTF-8)', Uint8Array.from(GB18030), '第一章 风起\n天亮了，城门开了。'],
    [
      'UTF-8 with one damaged byte stays UTF-8',
      bytes(utf8('第一章 风起。'.repeat(30)), [0xff], utf8('完')),
      `${'第一章 风起。'.repeat(30)}\ufffd完`,
    ],
  ])('%s', (_name, input, expected) => {
    expect(decodeTextFile(input)).toBe(expected);
  });

  it.each([
    ['an empty file', new Uint8Array(0)],
    ['NUL bytes', new Uint8Array(64)],
    ['UTF-16 without a mark (every other byte NUL)', Array.from(utf8('Chapter 1')).flatMap((b) => [b, 0])],
    ['binary garbage', Uint8Array.from({ length: 512 }, (_, i) => (i * 37 + 11) % 256)],
    ['a PNG header and zeros', bytes([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], new Uint8Array(40))],
  ])('refuses %s', (_name, input) => {
    expect(decodeTextFile(Uint8Array.from(input as ArrayLike<number>))).toBeNull();
  });
});
