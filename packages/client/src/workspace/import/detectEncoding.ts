import { analyse } from 'chardet';
import { badShareOf, fitOf, type EncodingFit } from './encodingFit';
import type { ImportProblem } from './importProblem';
import { decoderLabel, encodingRank, MENU_ENCODINGS } from './textEncodings';

export interface Detection {
  /** Every encoding the file could be read in, likeliest first; the first is used. */
  candidates: string[];
  /** What the detector proposed, when the browser can decode it. */
  proposed: string | null;
  /** The detector was not sure and the choice was ours: the writer should look at the text. */
  unsure: boolean;
}

export type DetectionResult = { ok: true; detection: Detection } | { ok: false; problem: ImportProblem };

/** Detection looks at the start of a file: enough for any text, quick for a whole novel. */
const SAMPLE_BYTES = 64 * 1024;
/** Below this the detector's first answer is a guess among several. */
const SURE_CONFIDENCE = 50;
/** Real text has no control codes or undecodable bytes, or a handful: 5 % is a binary file. */
const MAX_BAD_SHARE = 0.05;
/** A best reading that fits less than this is no reading at all. */
const MIN_SCORE = 0.5;
/**
 * A reading this good counts as fitting. Among fitting readings a multi-byte one wins: a
 * single-byte code page reads any bytes as some letters, so its fit says little.
 */
const FITS = 0.95;

const BOMS: [number[], string][] = [
  [[0xef, 0xbb, 0xbf], 'utf-8'],
  [[0xff, 0xfe], 'utf-16le'],
  [[0xfe, 0xff], 'utf-16be'],
];

function withFirst(label: string): string[] {
  return [label, ...MENU_ENCODINGS.filter((l) => l !== label)];
}

/** Valid UTF-8 without control codes: no other encoding reads such bytes as sensible text. */
function isCleanUtf8(sample: Uint8Array): boolean {
  try {
    // `stream` keeps a character cut by the end of the sample from counting as an error.
    const text = new TextDecoder('utf-8', { fatal: true }).decode(sample, { stream: true });
    return badShareOf(text) === 0;
  } catch {
    return false;
  }
}

const rounded = (n: number) => Math.round(n * 100);

/**
 * Which encoding a text file is in: a byte-order mark decides first; then clean UTF-8; then
 * the detector (chardet), whose first answer is taken when it is confident and nothing fits
 * the bytes better. Otherwise every encoding of the menu and of the detector's answers is
 * tried and ranked by how well the bytes read in it (see encodingFit), and the detection is
 * marked unsure so the preview asks the writer to check. A file that reads as text in no
 * encoding is refused, with the share of characters that are not text.
 */
export function detectEncoding(bytes: Uint8Array): DetectionResult {
  if (bytes.length === 0) return { ok: false, problem: { kind: 'empty' } };
  for (const [mark, label] of BOMS) {
    if (mark.every((b, i) => bytes[i] === b)) return { ok: true, detection: { candidates: withFirst(label), proposed: label, unsure: false } };
  }
  const sample = bytes.subarray(0, SAMPLE_BYTES);
  if (isCleanUtf8(sample)) return { ok: true, detection: { candidates: withFirst('utf-8'), proposed: 'utf-8', unsure: false } };

  const matches: { label: string; confidence: number }[] = [];
  for (const m of analyse(sample)) {
    const label = decoderLabel(m.name);
    if (label && !matches.some((x) => x.label === label)) matches.push({ label, confidence: m.confidence });
  }
  const labels = [...MENU_ENCODINGS, ...matches.map((m) => m.label).filter((l) => !MENU_ENCODINGS.includes(l))];
  const confidence = (fit: EncodingFit) => matches.find((m) => m.label === fit.label)?.confidence ?? 0;
  const order = (fit: EncodingFit) => labels.indexOf(fit.label);
  // Fitting readings first, multi-byte before single-byte; then the better fit, the detector's
  // preference, and the menu's order (Simplified Chinese first, the writers' most common case).
  const fitting = (fit: EncodingFit) => (fit.score >= FITS ? 0 : 1);
  const fits = labels
    .map((label) => fitOf(sample, label))
    .sort(
      (a, b) =>
        fitting(a) - fitting(b) ||
        (fitting(a) === 0 ? encodingRank(a.label) - encodingRank(b.label) : 0) ||
        rounded(b.score) - rounded(a.score) ||
        confidence(b) - confidence(a) ||
        order(a) - order(b),
    );
  const best = fits[0];
  if (best.badShare > MAX_BAD_SHARE || best.score < MIN_SCORE) {
    const percent = Math.round(Math.max(best.badShare, 1 - best.score) * 100);
    return { ok: false, problem: { kind: 'notText', percent } };
  }
  const top = matches[0];
  const sure = top !== undefined && top.label === best.label && top.confidence >= SURE_CONFIDENCE;
  return { ok: true, detection: { candidates: fits.map((f) => f.label), proposed: top?.label ?? null, unsure: !sure } };
}
