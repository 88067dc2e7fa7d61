import { describe, expect, it } from 'vitest';
import { composeAttachmentContext, composeFullText, composeReviewContext, type ReviewView } from './composeTexts';

const v = (id: string, content: string) => ({ id, content, timeCreated: id });

const chapters = [{ id: 'c1', title: 'One' }, { id: 'c2', title: 'Two' }];
const paragraphsByChapter = {
  c1: [
    { id: 'p1', name: '', currentDraftId: 'a' },
    // No current id: the newest held version stands for the text.
    { id: 'p2', name: '', currentDraftId: '' },
  ],
  c2: [],
};
const drafts = { p1: [v('b', 'older'), v('a', 'first')], p2: [v('n', 'second'), v('m', 'x')] };

describe('composed texts', () => {
  it('full text: chapter headings, paragraphs by blank lines, empty chapters marked', () => {
    expect(composeFullText(chapters, paragraphsByChapter, drafts, '(empty)')).toBe(
      '# One\n\nfirst\n\nsecond\n\n# Two\n\n(empty)',
    );
  });

  it('attachment context: template order, Chinese label first, empty texts left out', () => {
    const template = {
      id: 'novel',
      name: 'n',
      desc: '',
      summary: '',
      attachments: [
        { type: 'outline', name: 'o', contextLabel: { zh: '大纲', en: 'Outline' } },
        { type: 'chars', name: 'c', contextLabel: { zh: '', en: 'Characters' } },
        { type: 'world', name: 'w' },
        { type: 'empty', name: 'e' },
        { type: 'missing', name: 'm' },
      ],
    };
    const attachments = {
      world: { type: 'world', currentDraftId: 'w1' },
      outline: { type: 'outline', currentDraftId: 'o1' },
      chars: { type: 'chars', currentDraftId: '' },
      empty: { type: 'empty', currentDraftId: 'e1' },
    };
    const byType = {
      outline: [v('o1', 'plot')],
      chars: [v('c2', 'Ann'), v('c1', 'old')],
      world: [v('w1', 'sea')],
      empty: [v('e1', '')],
    };
    expect(composeAttachmentContext(template, attachments, byType)).toBe(
      '[大纲]\nplot\n\n[Characters]\nAnn\n\n[world]\nsea',
    );
  });

  it.each([
    ['full text', 'ctx', { kind: 'fulltext', fullText: 'ALL' }, 'ctx\n\n---\n\n[全文]\nALL'],
    ['chapter without attachments', '', { kind: 'chapter', chapterText: 'CH' }, '[章节内容]\nCH'],
    [
      'paragraph with paragraphs before it',
      'ctx',
      { kind: 'paragraph', previousParagraphs: ['p1', 'p2'], editorText: 'now' },
      'ctx\n\n---\n\n[前面段落]\np1\n\np2\n\n---\n\n[当前段落]\nnow',
    ],
    ['first paragraph', '', { kind: 'paragraph', previousParagraphs: [], editorText: 'now' }, '[当前段落]\nnow'],
    ['attachment: the editor text alone', 'ctx', { kind: 'other', editorText: 'notes' }, 'notes'],
  ] as const)('review context of %s', (_name, attachmentContext, view, expected) => {
    expect(composeReviewContext(attachmentContext, view as ReviewView)).toBe(expected);
  });
});
