import { getCurrentDraft } from '../../core/ui/utils';
import type { Attachment, Chapter, Paragraph, Template, Version } from '../types';

const BLANK_LINE = '\n\n';
const CONTEXT_SEPARATOR = '\n\n---\n\n';

/** Text of a paragraph's current version; with no current id, its newest held version. */
export function paragraphText(paragraph: Paragraph, draftsByParagraph: Record<string, Version[]>): string {
  return getCurrentDraft(draftsByParagraph[paragraph.id] ?? [], paragraph.currentDraftId)?.content ?? '';
}

export function chapterText(
  paragraphs: Paragraph[] | undefined,
  draftsByParagraph: Record<string, Version[]>,
): string {
  return (paragraphs ?? []).map((p) => paragraphText(p, draftsByParagraph)).join(BLANK_LINE);
}

export function composeFullText(
  chapters: Chapter[],
  paragraphsByChapter: Record<string, Paragraph[]>,
  draftsByParagraph: Record<string, Version[]>,
  emptyText: string,
): string {
  return chapters
    .map((c) => `# ${c.title}${BLANK_LINE}${chapterText(paragraphsByChapter[c.id], draftsByParagraph) || emptyText}`)
    .join(BLANK_LINE);
}

/**
 * The attachments quoted ahead of a review. Labels are Chinese first whatever the UI language:
 * they are read by the model, not by the user.
 */
export function composeAttachmentContext(
  template: Template | null | undefined,
  attachments: Record<string, Attachment>,
  draftsByAttachment: Record<string, Version[]>,
): string {
  if (!template) return '';
  const blocks: string[] = [];
  for (const slot of template.attachments) {
    const attachment = attachments[slot.type];
    if (!attachment) continue;
    const text = getCurrentDraft(draftsByAttachment[slot.type] ?? [], attachment.currentDraftId)?.content ?? '';
    if (!text) continue;
    const label = slot.contextLabel?.zh || slot.contextLabel?.en || slot.type;
    blocks.push(`[${label}]\n${text}`);
  }
  return blocks.join(BLANK_LINE);
}

export type ReviewView =
  | { kind: 'fulltext'; fullText: string }
  | { kind: 'chapter'; chapterText: string }
  | { kind: 'paragraph'; previousParagraphs: string[]; editorText: string }
  | { kind: 'other'; editorText: string };

export function composeReviewContext(attachmentContext: string, view: ReviewView): string {
  const parts: string[] = [];
  const withAttachments = () => {
    if (attachmentContext) parts.push(attachmentContext);
  };
  switch (view.kind) {
    case 'fulltext':
      withAttachments();
      parts.push(`[全文]\n${view.fullText}`);
      break;
    case 'chapter':
      withAttachments();
      parts.push(`[章节内容]\n${view.chapterText}`);
      break;
    case 'paragraph': {
      withAttachments();
      const before = view.previousParagraphs.join(BLANK_LINE);
      if (before) parts.push(`[前面段落]\n${before}`);
      parts.push(`[当前段落]\n${view.editorText}`);
      break;
    }
    case 'other':
      return view.editorText;
  }
  return parts.join(CONTEXT_SEPARATOR);
}
