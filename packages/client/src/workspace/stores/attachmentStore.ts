import { create } from 'zustand';
import type { Attachment, Template, Version } from '../types';
import { sharedLoad } from './sharedLoad';
import { client, isPluginHandled } from '../../core/rpc';
import { splitPage, VERSION_PAGE_LIMIT, VERSION_PAGE_SIZE, type VersionListReply } from './splitPage';
import { currentAfterDelete } from './deleteReply';
import { versionGenerations } from './versionGenerations';

export interface AttachmentState {
  docId: string | null;
  templates: Template[];
  attachments: Record<string, Attachment>;
  draftsByAttachment: Record<string, Version[]>;
  hasMoreByAttachment: Record<string, boolean>;
  loadTemplates: () => Promise<void>;
  loadAttachments: (docId: string) => Promise<void>;
  ensureAttachment: (docId: string, type: string) => Promise<Attachment>;
  /**
   * Fetches the attachment's first page of versions, cut around its current version. When the
   * attachment's record is still on its way, `recordsIn` is its load: the versions are asked
   * for at once and cut when both are in.
   */
  loadDrafts: (docId: string, type: string, recordsIn?: Promise<unknown>) => Promise<void>;
  expandDrafts: (docId: string, type: string) => Promise<void>;
  createDraft: (docId: string, type: string, content: string) => Promise<Version>;
  /** A version the service made current by another action: held in front, made current. */
  versionAdded: (docId: string, type: string, version: Version) => void;
  switchDraft: (docId: string, type: string, draftId: string) => Promise<void>;
  deleteDraft: (docId: string, type: string, draftId: string) => Promise<void>;
  /** The attachments and their first pages from one batched reply, asked for at `startedAt`. */
  applyLoaded: (
    docId: string,
    attachments: Attachment[],
    replies: Record<string, VersionListReply>,
    startedAt: number,
  ) => void;
  /** To pass to `applyLoaded`: taken before the batched request is sent. */
  generation: () => number;
}

const ensuring = new Map<string, Promise<Attachment>>();
const loadingDrafts = new Map<string, Promise<void>>();
const generations = versionGenerations();

export const useAttachmentStore = create<AttachmentState>()((set, get) => {
  /** Switches the store to another article; templates belong to no article and stay. */
  const resetFor = (docId: string) => {
    if (get().docId !== docId) set({ docId, attachments: {}, draftsByAttachment: {}, hasMoreByAttachment: {} });
  };
  const setFor = (docId: string, change: (s: AttachmentState) => Partial<AttachmentState>) => {
    if (get().docId !== docId) return false;
    set(change(get()));
    return true;
  };
  const withCurrent = (s: AttachmentState, type: string, draftId: string) => {
    const held = s.attachments[type];
    return held ? { attachments: { ...s.attachments, [type]: { ...held, currentDraftId: draftId } } } : {};
  };
  const keyOf = (docId: string, type: string) => `${docId}:${type}`;
  /**
   * The records of a reply asked for at `startedAt`, except that an attachment whose versions
   * were saved, deleted or chosen here since keeps the record held here: the reply's current
   * version would be older than the one the writer just made current.
   */
  const mergeRecords = (docId: string, held: Record<string, Attachment>, fromReply: Attachment[], startedAt: number) => {
    const out = { ...held };
    for (const a of fromReply) {
      if (!held[a.type] || generations.isCurrent(keyOf(docId, a.type), startedAt)) out[a.type] = a;
    }
    return out;
  };

  return {
    docId: null,
    templates: [],
    attachments: {},
    draftsByAttachment: {},
    hasMoreByAttachment: {},

    async loadTemplates() {
      if (get().templates.length > 0) return;
      try {
        const templates = await client.rpc<Template[]>('templates.list', {});
        set({ templates });
      } catch (err) {
        if (isPluginHandled(err)) return;
        console.error('[loadTemplates]', err);
        throw err;
      }
    },

    async loadAttachments(docId) {
      resetFor(docId);
      const startedAt = generations.start();
      try {
        const list = await client.rpc<Attachment[]>('attachments.list', { docId });
        setFor(docId, (s) => {
          const listed = new Set(list.map((a) => a.type));
          const kept = Object.fromEntries(Object.entries(s.attachments).filter(([type]) => listed.has(type)));
          return { attachments: mergeRecords(docId, kept, list, startedAt) };
        });
      } catch (err) {
        console.error('[loadAttachments]', err);
        throw err;
      }
    },

    ensureAttachment(docId, type) {
      const held = get().docId === docId ? get().attachments[type] : undefined;
      if (held) return Promise.resolve(held);
      return sharedLoad(ensuring, `${docId}:${type}`, async () => {
        const attachment = await client.rpc<Attachment>('attachments.ensure', { docId, type });
        setFor(docId, (s) => ({ attachments: { ...s.attachments, [type]: attachment } }));
        return attachment;
      });
    },

    loadDrafts(docId, type, recordsIn) {
      return sharedLoad(loadingDrafts, `${docId}:${type}`, async () => {
        resetFor(docId);
        const startedAt = generations.start();
        try {
          const versions = await client.rpc<VersionListReply>('attachmentDrafts.list', { docId, type, limit: VERSION_PAGE_LIMIT });
          if (recordsIn) await recordsIn;
          if (!generations.isCurrent(keyOf(docId, type), startedAt)) return;
          const current = get().docId === docId ? (get().attachments[type]?.currentDraftId ?? '') : '';
          const { list, hasMore } = splitPage(versions, VERSION_PAGE_SIZE, current);
          setFor(docId, (s) => ({
            draftsByAttachment: { ...s.draftsByAttachment, [type]: list },
            hasMoreByAttachment: { ...s.hasMoreByAttachment, [type]: hasMore },
          }));
        } catch (err) {
          console.error('[loadDrafts]', err);
          throw err;
        }
      });
    },

    generation: () => generations.start(),

    applyLoaded(docId, attachments, replies, startedAt) {
      resetFor(docId);
      const s = get();
      const byType = mergeRecords(docId, s.attachments, attachments, startedAt);
      const drafts = { ...s.draftsByAttachment };
      const hasMore = { ...s.hasMoreByAttachment };
      for (const a of attachments) {
        const reply = replies[a.type];
        if (!reply || !generations.isCurrent(keyOf(docId, a.type), startedAt)) continue;
        const page = splitPage(reply, VERSION_PAGE_SIZE, a.currentDraftId);
        drafts[a.type] = page.list;
        hasMore[a.type] = page.hasMore;
      }
      set({ attachments: byType, draftsByAttachment: drafts, hasMoreByAttachment: hasMore });
    },

    async expandDrafts(docId, type) {
      const key = keyOf(docId, type);
      const startedAt = generations.start();
      const versions = await client.rpc<Version[]>('attachmentDrafts.list', { docId, type });
      // A save, deletion or choice since the question makes the whole list out of date.
      if (!generations.isCurrent(key, startedAt)) return;
      generations.changed(key);
      setFor(docId, (s) => ({
        draftsByAttachment: { ...s.draftsByAttachment, [type]: versions },
        hasMoreByAttachment: { ...s.hasMoreByAttachment, [type]: false },
      }));
    },

    async createDraft(docId, type, content) {
      const version = await client.rpc<Version>('attachmentDrafts.create', { docId, type, content });
      generations.changed(keyOf(docId, type));
      setFor(docId, (s) => ({
        draftsByAttachment: { ...s.draftsByAttachment, [type]: [version, ...(s.draftsByAttachment[type] ?? [])] },
        ...withCurrent(s, type, version.id),
      }));
      return version;
    },

    versionAdded(docId, type, version) {
      generations.changed(keyOf(docId, type));
      setFor(docId, (s) => ({
        ...(s.draftsByAttachment[type] ? { draftsByAttachment: { ...s.draftsByAttachment, [type]: [version, ...s.draftsByAttachment[type]] } } : {}),
        ...withCurrent(s, type, version.id),
      }));
    },

    async switchDraft(docId, type, draftId) {
      await client.rpc('attachments.update', { docId, type, currentDraftId: draftId });
      generations.changed(keyOf(docId, type));
      setFor(docId, (s) => withCurrent(s, type, draftId));
    },

    async deleteDraft(docId, type, draftId) {
      const reply = await client.rpc<unknown>('attachmentDrafts.delete', { docId, type, draftId });
      generations.changed(keyOf(docId, type));
      const held = get();
      const remaining = (held.draftsByAttachment[type] ?? []).filter((v) => v.id !== draftId);
      const hadMore = !!held.hasMoreByAttachment[type];
      const wasCurrent = held.attachments[type]?.currentDraftId === draftId;
      // The service names the new current version; without that answer, mirror its rule.
      const current = currentAfterDelete(reply) ?? (wasCurrent ? (remaining[0]?.id ?? '') : undefined);
      const applied = setFor(docId, (s) => ({
        draftsByAttachment: { ...s.draftsByAttachment, [type]: remaining },
        ...(current !== undefined ? withCurrent(s, type, current) : {}),
      }));
      if (!applied) return;
      const currentHeld = !current || remaining.some((v) => v.id === current);
      if (!currentHeld || (remaining.length === 0 && hadMore)) {
        // The deletion itself succeeded; a failed reload is logged by the load.
        await get().loadDrafts(docId, type).catch(() => undefined);
      }
    },
  };
});
