import { create } from 'zustand';
import { client } from '../../core/rpc';
import type { Chapter } from '../types';
import { rebuildInOrder, sharedLoad } from './sharedLoad';

export interface ChapterState {
  docId: string | null;
  chapters: Chapter[];
  loadChapters: (docId: string) => Promise<void>;
  createChapter: (docId: string, title: string) => Promise<Chapter>;
  updateChapter: (docId: string, chapterId: string, patch: { title: string }) => Promise<void>;
  deleteChapter: (docId: string, chapterId: string) => Promise<void>;
  reorderChapters: (docId: string, chapterOrder: string[]) => Promise<void>;
  /** Takes the store to `docId`; call before asking for a batched load. */
  startLoad: (docId: string) => void;
  /** The chapter list from a batched load, unless another article was opened meanwhile. */
  applyLoaded: (docId: string, chapters: Chapter[]) => void;
}

const inFlight = new Map<string, Promise<void>>();

export const useChapterStore = create<ChapterState>()((set, get) => {
  // Replies for an article that is no longer open are dropped.
  const setFor = (docId: string, change: (s: ChapterState) => Partial<ChapterState>) => {
    if (get().docId === docId) set(change(get()));
  };

  return {
    docId: null,
    chapters: [],

    loadChapters(docId) {
      return sharedLoad(inFlight, docId, async () => {
        if (get().docId !== docId) set({ docId, chapters: [] });
        try {
          const chapters = await client.rpc<Chapter[]>('chapters.list', { docId });
          setFor(docId, () => ({ chapters }));
        } catch (err) {
          console.error('[loadChapters]', err);
          throw err;
        }
      });
    },

    startLoad(docId) {
      if (get().docId !== docId) set({ docId, chapters: [] });
    },
    applyLoaded(docId, chapters) {
      setFor(docId, () => ({ chapters }));
    },
    async createChapter(docId, title) {
      const chapter = await client.rpc<Chapter>('chapters.create', { docId, title });
      setFor(docId, (s) => ({ chapters: [...s.chapters, chapter] }));
      return chapter;
    },

    async updateChapter(docId, chapterId, patch) {
      const chapter = await client.rpc<Chapter>('chapters.update', { docId, chapterId, ...patch });
      setFor(docId, (s) => ({ chapters: s.chapters.map((c) => (c.id === chapterId ? chapter : c)) }));
    },

    async deleteChapter(docId, chapterId) {
      await client.rpc('chapters.delete', { docId, chapterId });
      setFor(docId, (s) => ({ chapters: s.chapters.filter((c) => c.id !== chapterId) }));
    },

    async reorderChapters(docId, chapterOrder) {
      await client.rpc('documents.reorderChapters', { docId, chapterOrder });
      setFor(docId, (s) => ({ chapters: rebuildInOrder(s.chapters, chapterOrder) }));
    },
  };
});
