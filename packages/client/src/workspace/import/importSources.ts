import { decodeAs, readTextBytes } from './decodeText';
import type { Detection } from './detectEncoding';
import { DOCX_LIMIT_BYTES, IMPORT_LIMIT } from './importProblem';
import type { ImportSource } from './importPreviewMachine';

const FIRST_LINES = 8;
const FIRST_LINE_CHARS = 200;

/** The first non-blank lines of a text, each cut to a length that fits a preview line. */
export function firstLinesOf(text: string): string[] {
  const lines: string[] = [];
  let from = 0;
  while (lines.length < FIRST_LINES && from < text.length) {
    let end = text.indexOf('\n', from);
    if (end < 0) end = text.length;
    const line = text.slice(from, end).trim();
    if (line) lines.push(line.length > FIRST_LINE_CHARS ? `${line.slice(0, FIRST_LINE_CHARS)}…` : line);
    from = end + 1;
  }
  return lines;
}

export function pastedSource(text: string): ImportSource {
  const problem = text.length > IMPORT_LIMIT ? { kind: 'tooLarge' as const, chars: text.length, limit: IMPORT_LIMIT } : null;
  return { kind: 'paste', name: '', payload: { content: text }, firstLines: firstLinesOf(text), problem, file: null };
}

/**
 * A text file read in `encoding`, or in the one detected when none is given. The text goes as
 * read, not trimmed: the limit counts every character the file holds.
 */
export function textFileSource(name: string, bytes: Uint8Array, choice?: { detection: Detection; encoding: string }): ImportSource {
  let detection: Detection;
  let decoded;
  if (choice) {
    detection = choice.detection;
    decoded = decodeAs(bytes, choice.encoding);
  } else {
    const reading = readTextBytes(bytes);
    if (!reading.ok) return { kind: 'text', name, payload: null, firstLines: [], problem: reading.problem, file: null };
    detection = reading.detection;
    decoded = reading.decoded;
  }
  return {
    kind: 'text',
    name,
    payload: decoded.problem ? null : { content: decoded.text },
    firstLines: firstLinesOf(decoded.text),
    problem: decoded.problem ?? null,
    file: { bytes, detection, encoding: decoded.encoding, undecodable: decoded.undecodable },
  };
}

/** A Word document, sent to the service as base64, which reads and splits it. */
export function docxSource(name: string, size: number, base64: string | null): ImportSource {
  const problem = size > DOCX_LIMIT_BYTES ? { kind: 'fileTooLarge' as const, bytes: size, limit: DOCX_LIMIT_BYTES } : null;
  return { kind: 'docx', name, payload: problem || base64 === null ? null : { docx: base64 }, firstLines: [], problem, file: null };
}

export function unreadableSource(name: string, reason: string): ImportSource {
  return { kind: 'text', name, payload: null, firstLines: [], problem: { kind: 'unreadable', reason }, file: null };
}
