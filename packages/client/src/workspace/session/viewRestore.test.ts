import { describe, expect, it } from 'vitest';
import { isStaleView, restorableView, type ShownView } from './viewRestore';
import type { LastView } from './lastView';

const held = {
  chapters: [{ id: 'c1', title: 'One' }],
  paragraphsByChapter: { c1: [{ id: 'p1', name: '', currentDraftId: '' }], gone: [{ id: 'px', name: '', currentDraftId: '' }] },
  template: { id: 'novel', name: 'n', desc: '', summary: '', attachments: [{ type: 'outline', name: 'o' }] },
};
const FULL = { type: 'fulltext' };

describe('restoring the last view', () => {
  it.each<[string, LastView | null, LastView]>([
    ['nothing stored', null, FULL as LastView],
    ['a held paragraph', { type: 'paragraph', chapterId: 'c1', paragraphId: 'p1' }, { type: 'paragraph', chapterId: 'c1', paragraphId: 'p1' }],
    ['a deleted paragraph', { type: 'paragraph', chapterId: 'c1', paragraphId: 'p9' }, FULL as LastView],
    ['a paragraph of a deleted chapter', { type: 'paragraph', chapterId: 'gone', paragraphId: 'px' }, FULL as LastView],
    ['a held chapter', { type: 'chapter', chapterId: 'c1' }, { type: 'chapter', chapterId: 'c1' }],
    ['a deleted chapter', { type: 'chapter', chapterId: 'c2' }, FULL as LastView],
    ['a slot of the template', { type: 'attachment', attachmentId: 'outline' }, { type: 'attachment', attachmentId: 'outline' }],
    ['an attachment the template lacks', { type: 'attachment', attachmentId: 'notes' }, FULL as LastView],
  ])('%s', (_name, stored, expected) => {
    expect(restorableView(stored, held)).toEqual(expected);
  });

  it('falls back to the full text for an attachment when there is no template', () => {
    expect(restorableView({ type: 'attachment', attachmentId: 'outline' }, { ...held, template: null })).toEqual(FULL);
  });
});

describe('stale views', () => {
  const view = (v: Partial<ShownView>): ShownView => ({
    selection: null,
    editingAttachmentId: null,
    viewingChapterId: null,
    viewingFullText: false,
    ...v,
  });
  it.each<[string, ShownView, boolean]>([
    ['a shown paragraph', view({ selection: { chapterId: 'c1', paragraphId: 'p1' } }), false],
    ['a deleted paragraph', view({ selection: { chapterId: 'c1', paragraphId: 'p2' } }), true],
    ['a paragraph whose chapter was deleted', view({ selection: { chapterId: 'gone', paragraphId: 'px' } }), true],
    ['a deleted chapter', view({ viewingChapterId: 'c2' }), true],
    ['the full text', view({ viewingFullText: true }), false],
  ])('%s', (_name, shown, stale) => {
    expect(isStaleView(shown, held)).toBe(stale);
  });

  it.each<[string, ShownView]>([
    ['the only chapter, deleted', view({ viewingChapterId: 'c1' })],
    ['the only paragraph of the only chapter, deleted', view({ selection: { chapterId: 'c1', paragraphId: 'p1' } })],
  ])('%s leaves nothing on screen', (_name, shown) => {
    expect(isStaleView(shown, { chapters: [], paragraphsByChapter: { c1: [] }, template: null })).toBe(true);
  });
});
