import { create } from 'zustand';
import { client } from '../../core/rpc';
import type { Paragraph } from '../types';
import { rebuildInOrder, sharedLoad } from './sharedLoad';
import { versionGenerations } from './versionGenerations';

export interface ParagraphState {
  docId: string | null;
  paragraphsByChapter: Record<string, Paragraph[]>;
  loadParagraphs: (docId: string, chapterId: string) => Promise<void>;
  createParagraph: (docId: string, chapterId: string, name?: string) => Promise<Paragraph>;
  deleteParagraph: (docId: string, chapterId: string, paragraphId: string) => Promise<void>;
  updateParagraphName: (docId: string, chapterId: string, paragraphId: string, name: string) => Promise<void>;
  updateParagraphDraftId: (docId: string, chapterId: string, paragraphId: string, draftId: string) => Promise<void>;
  applyDraftId: (docId: string, chapterId: string, paragraphId: string, draftId: string) => void;
  reorderParagraphs: (docId: string, chapterId: string, paragraphOrder: string[]) => Promise<void>;
  /** The paragraph lists of a batched load; the store is taken to `docId` first. */
  applyLoaded: (docId: string, byChapter: Record<string, Paragraph[]>) => void;
}

const inFlight = new Map<string, Promise<void>>();
// Changes made here to a paragraph's record (its current version, its name), so that a list
// asked for before one of them does not undo it.
const records = versionGenerations();
const recordKey = (docId: string, paragraphId: string) => `${docId}:${paragraphId}`;

/**
 * The reply's paragraph lists, except that a paragraph changed here after the request left
 * keeps the record held here: the reply's would be older than what the writer just did.
 */
export function keepChangedParagraphs(
  fromReply: Record<string, Paragraph[]>,
  held: Record<string, Paragraph[]>,
  changed: (paragraphId: string) => boolean,
): Record<string, Paragraph[]> {
  const out: Record<string, Paragraph[]> = {};
  for (const [chapterId, list] of Object.entries(fromReply)) {
    const heldList = held[chapterId];
    out[chapterId] = heldList
      ? list.map((p) => (changed(p.id) ? (heldList.find((h) => h.id === p.id) ?? p) : p))
      : list;
  }
  return out;
}

export const useParagraphStore = create<ParagraphState>()((set, get) => {
  /**
   * Changes one chapter's list, only while the store still holds `docId`. A chapter without an
   * entry has not been loaded; only `create` may start its list, so other changes leave it unloaded.
   */
  const setChapter = (
    docId: string,
    chapterId: string,
    change: (list: Paragraph[]) => Paragraph[],
    startList = false,
  ) => {
    const s = get();
    if (s.docId !== docId) return;
    const held = s.paragraphsByChapter[chapterId];
    if (!held && !startList) return;
    set({ paragraphsByChapter: { ...s.paragraphsByChapter, [chapterId]: change(held ?? []) } });
  };
  const patchParagraph = (docId: string, chapterId: string, paragraphId: string, patch: Partial<Paragraph>) => {
    records.changed(recordKey(docId, paragraphId));
    setChapter(docId, chapterId, (list) => list.map((p) => (p.id === paragraphId ? { ...p, ...patch } : p)));
  };

  return {
    docId: null,
    paragraphsByChapter: {},

    loadParagraphs(docId, chapterId) {
      return sharedLoad(inFlight, `${docId}:${chapterId}`, async () => {
        if (get().docId !== docId) set({ docId, paragraphsByChapter: {} });
        const startedAt = records.start();
        try {
          const list = await client.rpc<Paragraph[]>('paragraphs.list', { docId, chapterId });
          const changed = (paragraphId: string) => !records.isCurrent(recordKey(docId, paragraphId), startedAt);
          setChapter(docId, chapterId, (held) => keepChangedParagraphs({ [chapterId]: list }, { [chapterId]: held }, changed)[chapterId], true);
        } catch (err) {
          console.error('[loadParagraphs]', err);
          throw err;
        }
      });
    },

    applyLoaded(docId, byChapter) {
      const held = get().docId === docId ? get().paragraphsByChapter : {};
      set({ docId, paragraphsByChapter: { ...held, ...byChapter } });
    },

    async createParagraph(docId, chapterId, name) {
      const paragraph = await client.rpc<Paragraph>('paragraphs.create', { docId, chapterId, name: name ?? '' });
      setChapter(docId, chapterId, (list) => [...list, paragraph], true);
      return paragraph;
    },

    async deleteParagraph(docId, chapterId, paragraphId) {
      await client.rpc('paragraphs.delete', { docId, chapterId, paragraphId });
      setChapter(docId, chapterId, (list) => list.filter((p) => p.id !== paragraphId));
    },

    async updateParagraphName(docId, chapterId, paragraphId, name) {
      await client.rpc('paragraphs.update', { docId, chapterId, paragraphId, name });
      patchParagraph(docId, chapterId, paragraphId, { name });
    },

    async updateParagraphDraftId(docId, chapterId, paragraphId, draftId) {
      await client.rpc('paragraphs.update', { docId, chapterId, paragraphId, currentDraftId: draftId });
      get().applyDraftId(docId, chapterId, paragraphId, draftId);
    },

    applyDraftId(docId, chapterId, paragraphId, draftId) {
      patchParagraph(docId, chapterId, paragraphId, { currentDraftId: draftId });
    },

    async reorderParagraphs(docId, chapterId, paragraphOrder) {
      await client.rpc('paragraphs.reorder', { docId, chapterId, paragraphOrder });
      setChapter(docId, chapterId, (list) => rebuildInOrder(list, paragraphOrder));
    },
  };
});

/** The paragraph as held, or undefined when its chapter or the paragraph is not loaded. */
export function findParagraph(chapterId: string, paragraphId: string): Paragraph | undefined {
  return useParagraphStore.getState().paragraphsByChapter[chapterId]?.find((p) => p.id === paragraphId);
}
