// Records as the service hands them to the client. The service may send more fields; they are
// kept untouched because the stores hold the reply objects as they arrive.

import type { LocalizedText } from '../core/i18n';

export type { LocalizedText };

export interface Article {
  id: string;
  title: string;
  description: string;
  templateId: string;
  timeCreated: string;
  timeUpdated: string;
  [extra: string]: unknown;
}

export interface Chapter {
  id: string;
  title: string;
  [extra: string]: unknown;
}

export interface Paragraph {
  id: string;
  name: string;
  currentDraftId: string;
  [extra: string]: unknown;
}

/** One saved text of a paragraph or an attachment. */
export interface Version {
  id: string;
  content: string;
  timeCreated: string;
  [extra: string]: unknown;
}

export interface Attachment {
  type: string;
  currentDraftId: string;
  name?: string;
  [extra: string]: unknown;
}

export interface AttachmentSlot {
  type: string;
  name: LocalizedText;
  contextLabel?: { zh?: string; en?: string };
}

export interface Template {
  id: string;
  name: LocalizedText;
  desc: LocalizedText;
  summary: LocalizedText;
  attachments: AttachmentSlot[];
  [extra: string]: unknown;
}
