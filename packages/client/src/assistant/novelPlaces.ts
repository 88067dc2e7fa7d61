import { getStorage, setStorage } from '../core/storage';

// Places a whole-novel review names: "#ch12" is chapter 12, "#ch12-p3" its third paragraph,
// numbered as the review read them (chapters in article order, paragraphs in chapter order).

export interface NovelPlace {
  chapter: number;
  paragraph?: number;
  /** The chapter that was at `chapter` when the review read the article, where that is known. */
  chapterId?: string;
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
 * The chapter (and paragraph) a place names in the article as it is now: the chapter the review
 * read where its id is known (the chapters may have been reordered since), else the chapter at
 * that position now. A paragraph not loaded or no longer there leaves the chapter. Null when
 * the chapter does not exist (any more).
 */
export function resolvePlace(
  place: NovelPlace,
  chapters: ReadonlyArray<{ id: string }>,
  paragraphsByChapter: Readonly<Record<string, ReadonlyArray<{ id: string }> | undefined>>,
): { chapterId: string; paragraphId?: string } | null {
  const chapter = place.chapterId ? chapters.find((c) => c.id === place.chapterId) : chapters[place.chapter - 1];
  if (!chapter) return null;
  const paragraph = place.paragraph ? paragraphsByChapter[chapter.id]?.[place.paragraph - 1] : undefined;
  return paragraph ? { chapterId: chapter.id, paragraphId: paragraph.id } : { chapterId: chapter.id };
}

// The chapters in the order a whole-novel review read them, kept with each of its answers by
// the answer's id, so that "#ch12" still names the chapter that was twelfth then. Kept in this
// web view's storage, like the last view: where it is missing (another origin, an answer from
// before) the position as it is now stands in.
const READ_ORDERS_KEY = 'quillora:novel-review-chapters';
const ORDERS_KEPT = 20;
type ReadOrder = [answerId: string, chapterIds: string[]];

function readOrders(): ReadOrder[] {
  const kept = getStorage<unknown>(READ_ORDERS_KEY);
  if (!Array.isArray(kept)) return [];
  return kept.filter((e): e is ReadOrder => Array.isArray(e) && typeof e[0] === 'string' && Array.isArray(e[1]));
}

export function rememberReadOrder(answerId: string, chapterIds: string[]): void {
  const kept = readOrders().filter(([id]) => id !== answerId);
  kept.push([answerId, chapterIds]);
  setStorage(READ_ORDERS_KEY, kept.slice(-ORDERS_KEPT));
}

export function readOrderOf(answerId: string): string[] | null {
  return readOrders().find(([id]) => id === answerId)?.[1] ?? null;
}

/** The place with the id of the chapter it named, when the order the review read is known. */
export function placeIn(place: NovelPlace, order: readonly string[] | null): NovelPlace {
  const chapterId = order?.[place.chapter - 1];
  return chapterId ? { ...place, chapterId } : place;
}
