import { create } from 'zustand';
import { client } from '../core/rpc';
import { sharedLoad } from '../workspace/stores/sharedLoad';
import type { Conversation, Turn } from './types';

export interface ConversationState {
  /** The article whose conversations are cached. */
  docId: string | null;
  /** List key (version id, else parent id) → conversations, those created here first. */
  conversations: Record<string, Conversation[]>;
  /** Conversation id → its turns in order. */
  turns: Record<string, Turn[]>;
  loadConversations: (docId: string, parentId: string, type: string, draftId?: string) => Promise<void>;
  createConversation: (
    docId: string,
    type: string,
    parentId: string,
    draftId?: string,
    chapterId?: string,
  ) => Promise<Conversation>;
  deleteConversation: (docId: string, parentId: string, convId: string, draftId?: string) => Promise<void>;
  loadTurns: (docId: string, convId: string) => Promise<void>;
  createTurn: (docId: string, convId: string, question?: string, questionVisible?: boolean) => Promise<Turn>;
  selectAnswer: (docId: string, turnId: string, answerIndex: number) => Promise<void>;
}

export function listKey(parentId: string, draftId?: string | null): string {
  return draftId || parentId;
}

const conversationLoads = new Map<string, Promise<void>>();
const turnLoads = new Map<string, Promise<void>>();
// Conversations deleted since the article was opened: a late turn list must not bring their
// turns back.
const deleted = new Set<string>();

/** Keeps the service's order and adds, after it, conversations created here that it did not list yet. */
export function mergeConversations(listed: Conversation[], cached: Conversation[], requestedType: string): Conversation[] {
  const kind = listed[0]?.type ?? requestedType;
  const ids = new Set(listed.map((c) => c.id));
  return [...listed, ...cached.filter((c) => !ids.has(c.id) && c.type === kind)];
}

export const useConversationStore = create<ConversationState>()((set, get) => {
  /** Applies a change only while the store still belongs to `docId`. */
  const forDoc = (docId: string, change: (s: ConversationState) => Partial<ConversationState>) => {
    const s = get();
    if (s.docId === docId) set(change(s));
  };

  return {
    docId: null,
    conversations: {},
    turns: {},

    loadConversations(docId, parentId, type, draftId) {
      const key = listKey(parentId, draftId);
      return sharedLoad(conversationLoads, `${docId}:${key}:${type}`, async () => {
        if (get().docId !== docId) {
          set({ docId, conversations: {}, turns: {} });
          deleted.clear();
        }
        try {
          const listed = await client.rpc<Conversation[]>('conversations.list', { docId, parentId, type, draftId });
          forDoc(docId, (s) => ({
            conversations: { ...s.conversations, [key]: mergeConversations(listed, s.conversations[key] ?? [], type) },
          }));
        } catch (err) {
          console.error('[loadConversations]', err);
          throw err;
        }
      });
    },

    async createConversation(docId, type, parentId, draftId, chapterId) {
      const conv = await client.rpc<Conversation>('conversations.create', { docId, type, parentId, draftId, chapterId });
      const key = listKey(parentId, draftId);
      // A list that arrived meanwhile may hold it already.
      forDoc(docId, (s) => ({
        conversations: { ...s.conversations, [key]: [conv, ...(s.conversations[key] ?? []).filter((c) => c.id !== conv.id)] },
      }));
      return conv;
    },

    async deleteConversation(docId, parentId, convId, draftId) {
      await client.rpc('conversations.delete', { docId, convId });
      const key = listKey(parentId, draftId);
      forDoc(docId, (s) => {
        deleted.add(convId);
        const turns = { ...s.turns };
        delete turns[convId];
        const list = s.conversations[key];
        return {
          turns,
          conversations: list ? { ...s.conversations, [key]: list.filter((c) => c.id !== convId) } : s.conversations,
        };
      });
    },

    loadTurns(docId, convId) {
      if (get().docId !== docId || deleted.has(convId)) return Promise.resolve();
      return sharedLoad(turnLoads, `${docId}:${convId}`, async () => {
        try {
          const list = await client.rpc<Turn[]>('turns.list', { docId, convId });
          if (deleted.has(convId)) return;
          forDoc(docId, (s) => ({ turns: { ...s.turns, [convId]: list } }));
        } catch (err) {
          console.error('[loadTurns]', err);
          throw err;
        }
      });
    },

    async createTurn(docId, convId, question, questionVisible) {
      const turn = await client.rpc<Turn>('turns.create', {
        docId,
        convId,
        question: question ?? '',
        questionVisible: questionVisible === false ? false : undefined,
      });
      // A turn list loaded meanwhile may hold it already.
      forDoc(docId, (s) => {
        const held = s.turns[convId] ?? [];
        return { turns: { ...s.turns, [convId]: held.some((t) => t.id === turn.id) ? held : [...held, turn] } };
      });
      return turn;
    },

    async selectAnswer(docId, turnId, answerIndex) {
      const convId = findConvIdForTurn(turnId);
      await client.rpc('turns.selectAnswer', { docId, turnId, convId, answerIndex });
      // The service's refreshed turn decides what is shown, not the index asked for.
      await refreshTurn(docId, turnId);
    },
  };
});

/** The first loaded conversation whose turn list holds the turn. */
export function findConvIdForTurn(turnId: string): string | undefined {
  const { turns } = useConversationStore.getState();
  return Object.keys(turns).find((convId) => turns[convId].some((turn) => turn.id === turnId));
}

/** Fetches one turn again and replaces it, provided its conversation's list is loaded. */
export async function refreshTurn(docId: string, turnId: string): Promise<void> {
  const convId = findConvIdForTurn(turnId);
  const turn = await client.rpc<Turn>('turns.get', { docId, turnId, convId });
  const s = useConversationStore.getState();
  const list = s.docId === docId ? s.turns[turn.conversationId] : undefined;
  if (!list) return;
  useConversationStore.setState({
    turns: { ...s.turns, [turn.conversationId]: list.map((held) => (held.id === turnId ? turn : held)) },
  });
}

/** Back to the start, for tests that need a fresh page. */
export function resetConversationStore() {
  useConversationStore.setState({ docId: null, conversations: {}, turns: {} });
  conversationLoads.clear();
  turnLoads.clear();
  deleted.clear();
}
