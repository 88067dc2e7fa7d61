import { create } from 'zustand';
import type { Paragraph, Version } from '../types';
import { client } from '../../core/rpc';
import { sharedLoad } from './sharedLoad';
import { splitPage, VERSION_PAGE_LIMIT, VERSION_PAGE_SIZE, type VersionListReply } from './splitPage';
import { findParagraph, useParagraphStore } from './paragraphStore';
import { currentAfterDelete } from './deleteReply';
import { versionGenerations } from './versionGenerations';

export interface ParagraphDraftState {
  docId: string | null;
  draftsByParagraph: Record<string, Version[]>;
  hasMoreByParagraph: Record<string, boolean>;
  /**
   * Paragraphs of which only the current version is held (as an article opens); their list is
   * fetched when they are opened (`loadDrafts`), and then kept.
   */
  partialByParagraph: Record<string, true>;
  /**
   * Fetches the paragraph's first page of versions, cut around its current version. When the
   * paragraph's record is still on its way, `recordsIn` is its load: the versions are asked for
   * at once and cut when both are in.
   */
  loadDrafts: (docId: string, chapterId: string, paragraphId: string, recordsIn?: Promise<unknown>) => Promise<void>;
  expandDrafts: (docId: string, chapterId: string, paragraphId: string) => Promise<void>;
  createDraft: (docId: string, chapterId: string, paragraphId: string, content: string) => Promise<Version>;
  deleteDraft: (docId: string, chapterId: string, paragraphId: string, draftId: string) => Promise<void>;
  /**
   * A version the service made current by another action (a replace across the manuscript):
   * put in front of the held list, when one is held, and made current.
   */
  versionAdded: (docId: string, chapterId: string, paragraphId: string, version: Version) => void;
  /** Another version was made current: a full list asked for before it is not applied. */
  noteChosen: (docId: string, paragraphId: string) => void;
  /**
   * What one batched reply, asked for at `startedAt`, holds of many paragraphs: with `counts`,
   * only the current version of each and how many versions it has; without, first pages.
   */
  applyFirstPages: (
    docId: string,
    paragraphs: Paragraph[],
    replies: Record<string, VersionListReply>,
    startedAt: number,
    counts?: Record<string, number>,
  ) => void;
  /** To pass to `applyFirstPages`: taken before the batched request is sent. */
  generation: () => number;
  /** The paragraph's versions were saved, deleted or chosen here since `startedAt`. */
  changedSince: (docId: string, paragraphId: string, startedAt: number) => boolean;
}

const inFlight = new Map<string, Promise<void>>();
const generations = versionGenerations();

export const useParagraphDraftStore = create<ParagraphDraftState>()((set, get) => {
  /** `hasMore` given means `list` is a window the service sent, so the paragraph is no longer partial. */
  const setParagraph = (docId: string, paragraphId: string, list: Version[], hasMore?: boolean) => {
    const s = get();
    if (s.docId !== docId) return false;
    const whole = hasMore !== undefined && paragraphId in s.partialByParagraph;
    let partial = s.partialByParagraph;
    if (whole) {
      partial = { ...partial };
      delete partial[paragraphId];
    }
    set({
      draftsByParagraph: { ...s.draftsByParagraph, [paragraphId]: list },
      ...(hasMore === undefined ? {} : { hasMoreByParagraph: { ...s.hasMoreByParagraph, [paragraphId]: hasMore } }),
      ...(whole ? { partialByParagraph: partial } : {}),
    });
    return true;
  };
  const keyOf = (docId: string, paragraphId: string) => `${docId}:${paragraphId}`;
  const resetFor = (docId: string) => {
    if (get().docId !== docId) set({ docId, draftsByParagraph: {}, hasMoreByParagraph: {}, partialByParagraph: {} });
  };

  return {
    docId: null,
    draftsByParagraph: {},
    hasMoreByParagraph: {},
    partialByParagraph: {},

    loadDrafts(docId, chapterId, paragraphId, recordsIn) {
      return sharedLoad(inFlight, `${docId}:${chapterId}:${paragraphId}`, async () => {
        resetFor(docId);
        const startedAt = generations.start();
        try {
          const versions = await client.rpc<VersionListReply>('paragraphDrafts.list', {
            docId,
            chapterId,
            paragraphId,
            limit: VERSION_PAGE_LIMIT,
          });
          if (recordsIn) await recordsIn;
          if (!generations.isCurrent(keyOf(docId, paragraphId), startedAt)) return;
          const current = findParagraph(chapterId, paragraphId)?.currentDraftId ?? '';
          const { list, hasMore } = splitPage(versions, VERSION_PAGE_SIZE, current);
          setParagraph(docId, paragraphId, list, hasMore);
        } catch (err) {
          console.error('[loadDrafts]', err);
          throw err;
        }
      });
    },

    generation: () => generations.start(),
    changedSince: (docId, paragraphId, startedAt) => !generations.isCurrent(keyOf(docId, paragraphId), startedAt),

    applyFirstPages(docId, paragraphs, replies, startedAt, counts) {
      resetFor(docId);
      const s = get();
      const drafts = { ...s.draftsByParagraph };
      const hasMore = { ...s.hasMoreByParagraph };
      const partial = { ...s.partialByParagraph };
      for (const p of paragraphs) {
        const reply = replies[p.id];
        if (!reply || !generations.isCurrent(keyOf(docId, p.id), startedAt)) continue;
        // A whole window loaded ahead of the reply (the paragraph the article opens on) that
        // holds the same current version says more than the current version alone.
        const held = drafts[p.id];
        if (counts && held && !partial[p.id] && held.some((v) => v.id === p.currentDraftId)) continue;
        const page = splitPage(reply, VERSION_PAGE_SIZE, p.currentDraftId);
        drafts[p.id] = page.list;
        const count = counts?.[p.id];
        if (count !== undefined && count > page.list.length) {
          hasMore[p.id] = true;
          partial[p.id] = true;
        } else {
          hasMore[p.id] = page.hasMore;
          delete partial[p.id];
        }
      }
      set({ draftsByParagraph: drafts, hasMoreByParagraph: hasMore, partialByParagraph: partial });
    },

    async expandDrafts(docId, chapterId, paragraphId) {
      const key = keyOf(docId, paragraphId);
      const startedAt = generations.start();
      const versions = await client.rpc<Version[]>('paragraphDrafts.list', { docId, chapterId, paragraphId });
      // A save, deletion or choice since the question makes the whole list out of date; the
      // tabs keep their "…" for another try.
      if (!generations.isCurrent(key, startedAt)) return;
      generations.changed(key);
      setParagraph(docId, paragraphId, versions, false);
    },

    noteChosen(docId, paragraphId) {
      generations.changed(keyOf(docId, paragraphId));
    },

    async createDraft(docId, chapterId, paragraphId, content) {
      const version = await client.rpc<Version>('paragraphDrafts.create', { docId, chapterId, paragraphId, content });
      generations.changed(keyOf(docId, paragraphId));
      setParagraph(docId, paragraphId, [version, ...(get().draftsByParagraph[paragraphId] ?? [])]);
      // The service makes a new version current on its own; the client only mirrors that.
      useParagraphStore.getState().applyDraftId(docId, chapterId, paragraphId, version.id);
      return version;
    },

    versionAdded(docId, chapterId, paragraphId, version) {
      generations.changed(keyOf(docId, paragraphId));
      const held = get().draftsByParagraph[paragraphId];
      // A list not held yet is loaded whole when the paragraph is opened.
      if (held) setParagraph(docId, paragraphId, [version, ...held]);
      useParagraphStore.getState().applyDraftId(docId, chapterId, paragraphId, version.id);
    },

    async deleteDraft(docId, chapterId, paragraphId, draftId) {
      const reply = await client.rpc<unknown>('paragraphDrafts.delete', { docId, chapterId, paragraphId, draftId });
      generations.changed(keyOf(docId, paragraphId));
      const held = get();
      const remaining = (held.draftsByParagraph[paragraphId] ?? []).filter((v) => v.id !== draftId);
      const hadMore = !!held.hasMoreByParagraph[paragraphId];
      if (!setParagraph(docId, paragraphId, remaining)) return;
      const wasCurrent = findParagraph(chapterId, paragraphId)?.currentDraftId === draftId;
      // The service names the new current version; without that answer, mirror its rule
      // (the newest remaining one) on what is held.
      const current = currentAfterDelete(reply) ?? (wasCurrent ? (remaining[0]?.id ?? '') : undefined);
      if (current !== undefined) useParagraphStore.getState().applyDraftId(docId, chapterId, paragraphId, current);
      // The held window ran out while older versions exist: fetch the next window so the box and
      // the tabs show what the service holds as current.
      const currentHeld = !current || remaining.some((v) => v.id === current);
      if (!currentHeld || (remaining.length === 0 && hadMore)) {
        // The deletion itself succeeded; a failed reload is logged by the load and the tabs keep
        // the window they have.
        await get().loadDrafts(docId, chapterId, paragraphId).catch(() => undefined);
      }
    },
  };
});
