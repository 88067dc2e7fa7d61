import { getCurrentDraft } from '../../core/ui/utils';
import type { Chapter, Paragraph, Version } from '../types';
import { versionCount } from '../versionCount';

/** Count of a paragraph's current text, or null while its versions are not loaded. */
export function paragraphCount(paragraph: Paragraph, draftsByParagraph: Record<string, Version[]>): number | null {
  const drafts = draftsByParagraph[paragraph.id];
  if (!drafts) return null;
  return versionCount(getCurrentDraft(drafts, paragraph.currentDraftId));
}

export interface ChapterCount {
  /** Every paragraph of the chapter has its version list loaded. */
  loaded: boolean;
  count: number;
}

export function chapterCounts(
  chapters: Chapter[],
  paragraphsByChapter: Record<string, Paragraph[]>,
  draftsByParagraph: Record<string, Version[]>,
): { byChapter: Record<string, ChapterCount>; total: number | null } {
  const byChapter: Record<string, ChapterCount> = {};
  let total: number | null = 0;
  for (const chapter of chapters) {
    const paragraphs = paragraphsByChapter[chapter.id];
    let loaded = paragraphs !== undefined;
    let count = 0;
    for (const p of paragraphs ?? []) {
      const n = paragraphCount(p, draftsByParagraph);
      if (n === null) loaded = false;
      else count += n;
    }
    byChapter[chapter.id] = { loaded, count };
    total = loaded && total !== null ? total + count : null;
  }
  return { byChapter, total };
}

/** Icons of the sidebar are drawn smaller than their nominal size, never under 14 px. */
export function iconSize(nominal: number): number {
  return Math.max(14, Math.round(nominal * 0.6));
}
