import { create } from 'zustand';
import { eventBus } from '../../core/bus';
import type { Article } from '../types';
import { client, isPluginHandled } from '../../core/rpc';

export interface DocumentState {
  documents: Article[];
  loading: boolean;
  loadDocuments: () => Promise<void>;
  /**
   * Starts the list's load with the app, before the list page's code is in; the page's first
   * showing takes it (`takeEarlyLoad`) instead of asking again, so the list is often there by
   * its first paint.
   */
  startEarlyLoad: () => void;
  /** The load started with the app, once; null after that or when none was started. */
  takeEarlyLoad: () => Promise<void> | null;
  createDocument: (title: string, templateId: string) => Promise<Article>;
  deleteDocument: (docId: string) => Promise<void>;
  updateDocument: (docId: string, patch: { title: string }) => Promise<Article>;
}

let earlyLoad: Promise<void> | null = null;

export const useDocumentStore = create<DocumentState>()((set, get) => ({
  documents: [],
  loading: false,

  startEarlyLoad() {
    earlyLoad = get().loadDocuments();
    // Whoever takes it handles its failure; until then it must not count as unhandled.
    earlyLoad.catch(() => {});
  },

  takeEarlyLoad() {
    const taken = earlyLoad;
    earlyLoad = null;
    return taken;
  },

  async loadDocuments() {
    set({ loading: true });
    try {
      const documents = await client.rpc<Article[]>('documents.list', {});
      set({ documents });
    } catch (err) {
      if (isPluginHandled(err)) return;
      console.error('[loadDocuments]', err);
      throw err;
    } finally {
      set({ loading: false });
    }
  },

  async createDocument(title, templateId) {
    const doc = await client.rpc<Article>('documents.create', { title, description: '', templateId });
    set((s) => ({ documents: [doc, ...s.documents] }));
    eventBus.emit('doc:changed', { docId: doc.id });
    return doc;
  },

  async deleteDocument(docId) {
    await client.rpc('documents.delete', { docId });
    set((s) => ({ documents: s.documents.filter((d) => d.id !== docId) }));
    eventBus.emit('doc:changed', { docId });
  },

  async updateDocument(docId, patch) {
    const doc = await client.rpc<Article>('documents.update', { docId, ...patch });
    set((s) => ({ documents: s.documents.map((d) => (d.id === docId ? doc : d)) }));
    return doc;
  },
}));
