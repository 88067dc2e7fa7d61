import { useMemo } from 'react';
import { useT } from '../../core/i18n';
import { useChapterStore } from '../stores/chapterStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { useParagraphStore } from '../stores/paragraphStore';
import { chapterText, composeFullText } from '../session/composeTexts';
import type { Version } from '../types';

const NOTHING: Record<string, Version[]> = {};

/**
 * The text of a read-only view (full text or one chapter), composed only while such a view is
 * shown; other views do not even follow the version store.
 */
export function useReadOnlyText(booting: boolean, viewingFullText: boolean, viewingChapterId: string | null): string {
  const t = useT();
  const shown = !booting && (viewingFullText || viewingChapterId !== null);
  const chapters = useChapterStore((s) => s.chapters);
  const paragraphsByChapter = useParagraphStore((s) => s.paragraphsByChapter);
  const draftsByParagraph = useParagraphDraftStore((s) => (shown ? s.draftsByParagraph : NOTHING));
  const emptyText = t('common.empty');
  return useMemo(() => {
    if (!shown) return '';
    if (viewingFullText) return composeFullText(chapters, paragraphsByChapter, draftsByParagraph, emptyText);
    return chapterText(paragraphsByChapter[viewingChapterId!], draftsByParagraph);
  }, [shown, viewingFullText, viewingChapterId, chapters, paragraphsByChapter, draftsByParagraph, emptyText]);
}
