import { useMemo } from 'react';
import { useChapterStore } from '../stores/chapterStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { useParagraphStore } from '../stores/paragraphStore';
import { chapterCounts } from './sidebarCounts';

/**
 * Character counts of every chapter and of the whole article, worked out again only when the
 * outline or a version list changes; each version's own count is cached with it.
 */
export function useSidebarCounts() {
  const chapters = useChapterStore((s) => s.chapters);
  const paragraphsByChapter = useParagraphStore((s) => s.paragraphsByChapter);
  const draftsByParagraph = useParagraphDraftStore((s) => s.draftsByParagraph);
  return useMemo(
    () => chapterCounts(chapters, paragraphsByChapter, draftsByParagraph),
    [chapters, paragraphsByChapter, draftsByParagraph],
  );
}
