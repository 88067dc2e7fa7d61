import { create } from 'zustand';
import type { Version } from '../types';
import { client } from '../../core/rpc';
import { sharedLoad } from './sharedLoad';
import { splitPage, VERSION_PAGE_LIMIT, VERSION_PAGE_SIZE } from './splitPage';
import { findParagraph, useParagraphStore } from './paragraphStore';

export interface ParagraphDraftState {
  docId: string | null;
  draftsByParagraph: Record<string, Version[]>;
  hasMoreByParagraph: Record<string, boolean>;
  loadDrafts: (docId: string, chapterId: string, paragraphId: string) => Promise<void>;
  expandDrafts: (docId: string, chapterId: string, paragraphId: string) => Promise<void>;
  createDraft: (docId: string, chapterId: string, paragraphId: string, content: string) => Promise<Version>;
  deleteDraft: (docId: string, chapterId: string, paragraphId: string, draftId: string) => Promise<void>;
}

const inFlight = new Map<string, Promise<void>>();

export const useParagraphDraftStore = create<ParagraphDraftState>()((set, get) => {
  const setParagraph = (docId: string, paragraphId: string, list: Version[], hasMore?: boolean) => {
    const s = get();
    if (s.docId !== docId) return false;
    set({
      draftsByParagraph: { ...s.draftsByParagraph, [paragraphId]: list },
      ...(hasMore === undefined ? {} : { hasMoreByParagraph: { ...s.hasMoreByParagraph, [paragraphId]: hasMore } }),
    });
    return true;
  };

  return {
    docId: null,
    draftsByParagraph: {},
    hasMoreByParagraph: {},

    loadDrafts(docId, chapterId, paragraphId) {
      return sharedLoad(inFlight, `${docId}:${chapterId}:${paragraphId}`, async () => {
        if (get().docId !== docId) set({ docId, draftsByParagraph: {}, hasMoreByParagraph: {} });
        try {
          const versions = await client.rpc<Version[]>('paragraphDrafts.list', {
            docId,
            chapterId,
            paragraphId,
            limit: VERSION_PAGE_LIMIT,
          });
          const current = findParagraph(chapterId, paragraphId)?.currentDraftId ?? '';
          const { list, hasMore } = splitPage(versions, VERSION_PAGE_SIZE, current);
          setParagraph(docId, paragraphId, list, hasMore);
        } catch (err) {
          console.error('[loadDrafts]', err);
          throw err;
        }
      });
    },

    async expandDrafts(docId, chapterId, paragraphId) {
      const versions = await client.rpc<Version[]>('paragraphDrafts.list', { docId, chapterId, paragraphId });
      setParagraph(docId, paragraphId, versions, false);
    },

    async createDraft(docId, chapterId, paragraphId, content) {
      const version = await client.rpc<Version>('paragraphDrafts.create', { docId, chapterId, paragraphId, content });
      setParagraph(docId, paragraphId, [version, ...(get().draftsByParagraph[paragraphId] ?? [])]);
      // The service makes a new version current on its own; the client only mirrors that.
      useParagraphStore.getState().applyDraftId(docId, chapterId, paragraphId, version.id);
      return version;
    },

    async deleteDraft(docId, chapterId, paragraphId, draftId) {
      await client.rpc('paragraphDrafts.delete', { docId, chapterId, paragraphId, draftId });
      const remaining = (get().draftsByParagraph[paragraphId] ?? []).filter((v) => v.id !== draftId);
      if (!setParagraph(docId, paragraphId, remaining)) return;
      // The service picks the newest remaining version as current; mirror the same choice.
      if (findParagraph(chapterId, paragraphId)?.currentDraftId === draftId) {
        useParagraphStore.getState().applyDraftId(docId, chapterId, paragraphId, remaining[0]?.id ?? '');
      }
    },
  };
});
