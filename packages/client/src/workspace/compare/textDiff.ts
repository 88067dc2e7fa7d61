import { diffArrays } from 'diff';
import { charCount } from '../../core/ui/utils';

export type SegmentKind = 'same' | 'added' | 'removed';

export interface DiffSegment {
  kind: SegmentKind;
  text: string;
}

export interface TextDiff {
  segments: DiffSegment[];
  /** Characters (not white space) only in the newer text, and only in the older one. */
  added: number;
  removed: number;
  /** The texts differed too much to compare within the time allowed: shown whole. */
  coarse: boolean;
}

// Scripts written without spaces compare character by character; every other script compares
// by words. White space and each punctuation mark are tokens of their own.
const IDEOGRAPHIC = '\\p{Script=Han}\\p{Script=Hiragana}\\p{Script=Katakana}';
const TOKEN = new RegExp(
  `[${IDEOGRAPHIC}]|(?:(?![${IDEOGRAPHIC}])[\\p{L}\\p{N}\\p{M}_'’])+|\\s+|[^]`,
  'gu',
);

export function tokenize(text: string): string[] {
  return text.match(TOKEN) ?? [];
}

/** Long, very different texts could keep the page busy; past this the diff gives up. */
const DIFF_TIMEOUT_MS = 1500;

export function diffTexts(older: string, newer: string): TextDiff {
  const changes = diffArrays(tokenize(older), tokenize(newer), { timeout: DIFF_TIMEOUT_MS });
  const segments: DiffSegment[] = changes
    ? changes.map((c) => ({ kind: c.added ? 'added' : c.removed ? 'removed' : 'same', text: c.value.join('') }))
    : [
        { kind: 'removed', text: older },
        { kind: 'added', text: newer },
      ];
  const nonEmpty = segments.filter((s) => s.text !== '');
  const total = (kind: SegmentKind) =>
    nonEmpty.filter((s) => s.kind === kind).reduce((n, s) => n + charCount(s.text), 0);
  return { segments: nonEmpty, added: total('added'), removed: total('removed'), coarse: !changes };
}
