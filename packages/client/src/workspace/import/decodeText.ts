import { detectEncoding, type Detection } from './detectEncoding';
import { badShareOf } from './encodingFit';
import { IMPORT_LIMIT, type ImportProblem } from './importProblem';

export interface DecodedText {
  encoding: string;
  text: string;
  /** Bytes the encoding could not read, shown as U+FFFD. */
  undecodable: number;
  /** Why this text cannot be imported; the text is still shown. */
  problem?: ImportProblem;
}

const MAX_BAD_SHARE = 0.05;

/** The file's bytes read in one encoding, with what stands in the way of importing them. */
export function decodeAs(bytes: Uint8Array, encoding: string): DecodedText {
  const text = new TextDecoder(encoding).decode(bytes);
  let undecodable = 0;
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) === 0xfffd) undecodable++;
  const decoded: DecodedText = { encoding, text, undecodable };
  const bad = badShareOf(text);
  if (text.trim() === '') decoded.problem = { kind: 'empty' };
  else if (bad > MAX_BAD_SHARE) decoded.problem = { kind: 'notText', percent: Math.round(bad * 100), encoding };
  else if (text.length > IMPORT_LIMIT) decoded.problem = { kind: 'tooLarge', chars: text.length, limit: IMPORT_LIMIT };
  return decoded;
}

export type TextFileReading = { ok: true; detection: Detection; decoded: DecodedText } | { ok: false; problem: ImportProblem };

/** A text file read in the encoding it was most likely saved in (see detectEncoding). */
export function readTextBytes(bytes: Uint8Array): TextFileReading {
  const result = detectEncoding(bytes);
  if (!result.ok) return result;
  return { ok: true, detection: result.detection, decoded: decodeAs(bytes, result.detection.candidates[0]) };
}
