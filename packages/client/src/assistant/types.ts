// Records of the assistant as the service hands them to the client. Extra fields are kept
// untouched because the store holds the reply objects as they arrive.

export type ConversationType = 'casual' | 'paragraph_review' | 'chapter_review' | 'attachment_review';

export interface Conversation {
  id: string;
  type: ConversationType | string;
  timeCreated: string;
  [extra: string]: unknown;
}

export interface Answer {
  id: string;
  /** Markdown. */
  content: string;
  /** The model's visible reasoning; empty when there is none. */
  thinking: string;
  [extra: string]: unknown;
}

export interface Turn {
  id: string;
  conversationId: string;
  /** `questionVisible` false marks a hidden question (automatic reviews); absent means visible. */
  question: { content: string; questionVisible?: boolean };
  answers: Answer[];
  currentAnswerIndex: number;
  [extra: string]: unknown;
}

export interface ChatMessage {
  role: 'user' | 'assistant';
  content: string;
}

/** "novel": the whole-novel review's last step, from what its chapter passes kept. */
export type ReviewType = 'fulltext' | 'attachment' | 'chapter' | 'paragraph' | 'casual' | 'novel';

/** Body of the chat request; members left undefined are not sent. */
export interface ChatRequest {
  docId: string;
  convId: string;
  turnId: string;
  /** Only when regenerating: the turn's chosen answer. */
  answerId?: string;
  messages: ChatMessage[];
  reviewType: ReviewType;
  reviewFocus?: unknown;
}

/** One event of the chat stream. */
export interface ChatStreamEvent {
  content?: string;
  thinking?: string;
  error?: string;
}
