// Places a whole-novel review names: "#ch12" is chapter 12, "#ch12-p3" its third paragraph,
// numbered as the review read them (chapters in article order, paragraphs in chapter order).

export interface NovelPlace {
  chapter: number;
  paragraph?: number;
}

const PLACE = /^ch(\d{1,6})(?:-p(\d{1,6}))?$/;

export function parsePlace(place: string): NovelPlace | null {
  const m = PLACE.exec(place);
  if (!m) return null;
  const chapter = Number(m[1]);
  const paragraph = m[2] === undefined ? undefined : Number(m[2]);
  if (chapter < 1 || paragraph === 0) return null;
  return paragraph === undefined ? { chapter } : { chapter, paragraph };
}

/**
 * The chapter (and paragraph) a place names in the article as it is now; a paragraph not
 * loaded or no longer there leaves the chapter. Null when the chapter does not exist.
 */
export function resolvePlace(
  place: NovelPlace,
  chapters: ReadonlyArray<{ id: string }>,
  paragraphsByChapter: Readonly<Record<string, ReadonlyArray<{ id: string }> | undefined>>,
): { chapterId: string; paragraphId?: string } | null {
  const chapter = chapters[place.chapter - 1];
  if (!chapter) return null;
  const paragraph = place.paragraph ? paragraphsByChapter[chapter.id]?.[place.paragraph - 1] : undefined;
  return paragraph ? { chapterId: chapter.id, paragraphId: paragraph.id } : { chapterId: chapter.id };
}
