import { create } from 'zustand';
import { eventBus } from '../../core/bus';
import type { Article } from '../types';
import { client, isPluginHandled } from '../../core/rpc';

export interface DocumentState {
  documents: Article[];
  loading: boolean;
  loadDocuments: () => Promise<void>;
  createDocument: (title: string, templateId: string) => Promise<Article>;
  deleteDocument: (docId: string) => Promise<void>;
  updateDocument: (docId: string, patch: { title: string }) => Promise<Article>;
}

export const useDocumentStore = create<DocumentState>()((set) => ({
  documents: [],
  loading: false,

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
