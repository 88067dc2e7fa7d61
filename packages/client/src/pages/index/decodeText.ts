/**
 * Turns the bytes of an imported text file into text. Most Chinese .txt novels are saved as
 * GB18030/GBK rather than UTF-8, and Windows tools write UTF-16 with a byte order mark, so
 * reading everything as UTF-8 would turn those into garbled articles.
 *
 * Order: a byte order mark decides (UTF-8, UTF-16 LE/BE); else valid UTF-8; else GB18030.
 * A UTF-8 file with a stray damaged byte stays UTF-8 (one replacement character) instead of
 * becoming GB18030 mojibake. Returns null when the result is not text (mostly replacement
 * characters, NUL or other control characters: a binary file, or UTF-16 without a mark).
 */
export function decodeTextFile(bytes: Uint8Array): string | null {
  const text = decodeBytes(bytes);
  return looksLikeText(text) ? text : null;
}

function hasPrefix(bytes: Uint8Array, prefix: number[]): boolean {
  return prefix.every((b, i) => bytes[i] === b);
}

function decodeBytes(bytes: Uint8Array): string {
  if (hasPrefix(bytes, [0xef, 0xbb, 0xbf])) return new TextDecoder('utf-8').decode(bytes);
  if (hasPrefix(bytes, [0xff, 0xfe])) return new TextDecoder('utf-16le').decode(bytes);
  if (hasPrefix(bytes, [0xfe, 0xff])) return new TextDecoder('utf-16be').decode(bytes);
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    // Not valid UTF-8: a damaged UTF-8 file or another encoding; see below.
  }
  const lenient = new TextDecoder('utf-8').decode(bytes);
  if (countReplacements(lenient) * 100 < lenient.length) return lenient;
  return new TextDecoder('gb18030').decode(bytes);
}

function countReplacements(text: string): number {
  let n = 0;
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) === 0xfffd) n++;
  return n;
}

/** Tab, line feed, vertical tab, form feed and carriage return are text; other C0 codes are not. */
function isBadCode(code: number): boolean {
  return code === 0xfffd || (code < 0x20 && (code < 0x09 || code > 0x0d));
}

function looksLikeText(text: string): boolean {
  if (!text) return false;
  let bad = 0;
  for (let i = 0; i < text.length; i++) if (isBadCode(text.charCodeAt(i))) bad++;
  // A real text has none or a handful; 10 % is far beyond any damaged but readable file.
  return bad * 10 <= text.length;
}
