/**
 * How well bytes read as text in one encoding. The detector decides when it is sure; this
 * breaks the ties when it is not: a mostly-English file with a few Chinese words, whose
 * letters outweigh the Chinese in the detector's statistics, or UTF-16 without a byte-order
 * mark, which the detector does not look for.
 *
 * `score` is the share of the non-ASCII characters (and control codes) that look like what
 * text in that encoding holds: for GB18030 characters of the common GB2312 area, for Big5
 * the standard area, for Shift-JIS text that has kana among its kanji, for UTF-16 characters
 * of the scripts and punctuation writers use. A multi-byte encoding that accepts almost any
 * byte pair (as GB18030 does) scores low on text written in another encoding, since such
 * pairs fall outside the common area. `badShare` is the share of all characters that are
 * control codes or bytes the encoding cannot decode.
 */
export interface EncodingFit {
  label: string;
  score: number;
  badShare: number;
}

/** Tab, line feed, vertical tab, form feed and carriage return are text; other C0 and C1 codes are not. */
export function isControl(code: number): boolean {
  return (code < 0x20 && (code < 0x09 || code > 0x0d)) || code === 0x7f || (code >= 0x80 && code <= 0x9f);
}

export function badShareOf(text: string): number {
  if (!text) return 0;
  let bad = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 0xfffd || isControl(c)) bad++;
  }
  return bad / text.length;
}

const ratio = (good: number, all: number) => (all === 0 ? 1 : good / all);

function asciiControls(bytes: Uint8Array): number {
  let n = 0;
  for (const b of bytes) if (b < 0x80 && isControl(b)) n++;
  return n;
}

/**
 * How a double-byte encoding reads the bytes: `step` takes a lead byte (80 and up) and the byte
 * after it and says how many bytes the character takes and whether it lies in the common area.
 * The score is the share of common characters among all non-ASCII ones and ASCII controls.
 */
function leadByteScore(bytes: Uint8Array, step: (b: number, b2: number) => { width: number; common: boolean }): number {
  let common = 0;
  let all = 0;
  for (let i = 0; i < bytes.length; ) {
    const b = bytes[i];
    if (b < 0x80) {
      i++;
      continue;
    }
    all++;
    const read = step(b, bytes[i + 1] ?? 0);
    if (read.common) common++;
    i += read.width;
  }
  return ratio(common, all + asciiControls(bytes));
}

/** GB18030 read by its byte structure: two-byte characters of GB2312 (both bytes A1–FE) are common. */
function gbScore(bytes: Uint8Array): number {
  return leadByteScore(bytes, (b, b2) => {
    // A four-byte character: valid, but rare in real text.
    if (b >= 0x81 && b <= 0xfe && b2 >= 0x30 && b2 <= 0x39) return { width: 4, common: false };
    if (b >= 0x81 && b <= 0xfe && b2 >= 0x40 && b2 !== 0x7f && b2 !== 0xff)
      return { width: 2, common: b >= 0xa1 && b <= 0xf7 && b2 >= 0xa1 };
    return { width: 1, common: false };
  });
}

/** Big5 by its byte structure: lead bytes A1–F9 are the standard area; below is HKSCS or nothing. */
function big5Score(bytes: Uint8Array): number {
  return leadByteScore(bytes, (b, b2) =>
    b >= 0x81 && b <= 0xfe && ((b2 >= 0x40 && b2 <= 0x7e) || (b2 >= 0xa1 && b2 <= 0xfe))
      ? { width: 2, common: b >= 0xa1 && b <= 0xf9 }
      : { width: 1, common: false },
  );
}

const isKana = (c: number) => c >= 0x3040 && c <= 0x30ff;
const isHalfWidthKana = (c: number) => c >= 0xff61 && c <= 0xff9f;

/** Japanese text has kana among its kanji; a run of kanji alone is more likely another encoding. */
function japaneseScore(text: string): number {
  let nonAscii = 0;
  let good = 0;
  let kana = 0;
  let controls = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) {
      if (isControl(c)) controls++;
      continue;
    }
    nonAscii++;
    if (c === 0xfffd || isControl(c) || isHalfWidthKana(c)) continue;
    good++;
    if (isKana(c)) kana++;
  }
  const score = ratio(good, nonAscii + controls);
  return kana >= good * 0.05 ? score : score / 2;
}

/** Any other encoding: every non-ASCII character it decodes counts, controls and failures do not. */
function plainScore(text: string): number {
  let nonAscii = 0;
  let bad = 0;
  let controls = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) {
      if (isControl(c)) controls++;
    } else {
      nonAscii++;
      if (c === 0xfffd || isControl(c)) bad++;
    }
  }
  return ratio(nonAscii - bad, nonAscii + controls);
}

/**
 * UTF-16 read the wrong way round turns ASCII into characters whose low byte is zero, and
 * CJK into scattered symbols; read the right way it gives letters, CJK, kana, Hangul and
 * punctuation. Any real text has some line breaks, spaces or digits, which UTF-16 writes with
 * a zero byte: bytes without zeros are pairs of single-byte characters, however well those
 * pairs happen to land among the CJK characters.
 */
function utf16Score(text: string): number {
  let good = 0;
  let low = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x100) low++;
    if (c < 0x80) {
      if (!isControl(c)) good++;
    } else if ((c & 0xff) === 0 && c >= 0x100) {
      // swapped ASCII
    } else if (
      (c >= 0xa0 && c <= 0x24f) ||
      (c >= 0x2000 && c <= 0x206f) ||
      (c >= 0x3000 && c <= 0x30ff) ||
      (c >= 0x4e00 && c <= 0x9fff) ||
      (c >= 0xac00 && c <= 0xd7a3) ||
      (c >= 0xff00 && c <= 0xffef && c !== 0xfffd)
    ) {
      good++;
    }
  }
  if (low === 0 && text.length >= 8) return 0;
  return ratio(good, text.length);
}

export function fitOf(bytes: Uint8Array, label: string): EncodingFit {
  const text = new TextDecoder(label).decode(bytes);
  const badShare = badShareOf(text);
  let score: number;
  if (label === 'gb18030' || label === 'gbk') score = gbScore(bytes);
  else if (label === 'big5') score = big5Score(bytes);
  else if (label === 'shift_jis' || label === 'euc-jp') score = japaneseScore(text);
  else if (label === 'utf-16le' || label === 'utf-16be') score = utf16Score(text);
  else score = plainScore(text);
  return { label, score, badShare };
}
