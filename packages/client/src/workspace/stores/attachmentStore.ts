import { create } from 'zustand';
import type { Attachment, Template, Version } from '../types';
import { sharedLoad } from './sharedLoad';
import { client, isPluginHandled } from '../../core/rpc';
import { splitPage, VERSION_PAGE_LIMIT, VERSION_PAGE_SIZE } from './splitPage';

export interface AttachmentState {
  docId: string | null;
  templates: Template[];
  attachments: Record<string, Attachment>;
  draftsByAttachment: Record<string, Version[]>;
  hasMoreByAttachment: Record<string, boolean>;
  loadTemplates: () => Promise<void>;
  loadAttachments: (docId: string) => Promise<void>;
  ensureAttachment: (docId: string, type: string) => Promise<Attachment>;
  loadDrafts: (docId: string, type: string) => Promise<void>;
  expandDrafts: (docId: string, type: string) => Promise<void>;
  createDraft: (docId: string, type: string, content: string) => Promise<Version>;
  switchDraft: (docId: string, type: string, draftId: string) => Promise<void>;
  deleteDraft: (docId: string, type: string, draftId: string) => Promise<void>;
}

const ensuring = new Map<string, Promise<Attachment>>();
const loadingDrafts = new Map<string, Promise<void>>();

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
      try {
        const list = await client.rpc<Attachment[]>('attachments.list', { docId });
        const attachments: Record<string, Attachment> = {};
        for (const a of list) attachments[a.type] = a;
        setFor(docId, () => ({ attachments }));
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

    loadDrafts(docId, type) {
      return sharedLoad(loadingDrafts, `${docId}:${type}`, async () => {
        resetFor(docId);
        try {
          const versions = await client.rpc<Version[]>('attachmentDrafts.list', { docId, type, limit: VERSION_PAGE_LIMIT });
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

    async expandDrafts(docId, type) {
      const versions = await client.rpc<Version[]>('attachmentDrafts.list', { docId, type });
      setFor(docId, (s) => ({
        draftsByAttachment: { ...s.draftsByAttachment, [type]: versions },
        hasMoreByAttachment: { ...s.hasMoreByAttachment, [type]: false },
      }));
    },

    async createDraft(docId, type, content) {
      const version = await client.rpc<Version>('attachmentDrafts.create', { docId, type, content });
      setFor(docId, (s) => ({
        draftsByAttachment: { ...s.draftsByAttachment, [type]: [version, ...(s.draftsByAttachment[type] ?? [])] },
        ...withCurrent(s, type, version.id),
      }));
      return version;
    },

    async switchDraft(docId, type, draftId) {
      await client.rpc('attachments.update', { docId, type, currentDraftId: draftId });
      setFor(docId, (s) => withCurrent(s, type, draftId));
    },

    async deleteDraft(docId, type, draftId) {
      await client.rpc('attachmentDrafts.delete', { docId, type, draftId });
      setFor(docId, (s) => {
        const remaining = (s.draftsByAttachment[type] ?? []).filter((v) => v.id !== draftId);
        const wasCurrent = s.attachments[type]?.currentDraftId === draftId;
        return {
          draftsByAttachment: { ...s.draftsByAttachment, [type]: remaining },
          ...(wasCurrent ? withCurrent(s, type, remaining[0]?.id ?? '') : {}),
        };
      });
    },
  };
});
