import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { eventBus } from '../../core/bus';
import { deferred, fakeRpc } from '../testing/fakeRpc';
import { resetWorkspaceStores } from '../testing/resetStores';
import { useAttachmentStore } from './attachmentStore';
import { useChapterStore } from './chapterStore';
import { useDocumentStore } from './documentStore';
import { useParagraphDraftStore } from './paragraphDraftStore';
import { useParagraphStore } from './paragraphStore';

const version = (id: string) => ({ id, content: `text ${id}`, timeCreated: `2026-01-01T00:00:0${id.length}Z` });

let rpc: ReturnType<typeof fakeRpc>;
beforeEach(() => {
  resetWorkspaceStores();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  rpc?.restore();
  vi.restoreAllMocks();
});

describe('shared loads', () => {
  it('concurrent loads of one chapter send one request; a later load asks again', async () => {
    const reply = deferred<unknown>();
    rpc = fakeRpc({ 'paragraphs.list': () => reply.promise });
    const { loadParagraphs } = useParagraphStore.getState();
    const first = loadParagraphs('d1', 'c1');
    const second = loadParagraphs('d1', 'c1');
    expect(rpc.count('paragraphs.list')).toBe(1);
    reply.resolve([{ id: 'p1', name: '', currentDraftId: '' }]);
    await Promise.all([first, second]);
    expect(useParagraphStore.getState().paragraphsByChapter.c1.map((p) => p.id)).toEqual(['p1']);

    rpc.handlers['paragraphs.list'] = () => [];
    await loadParagraphs('d1', 'c1');
    expect(rpc.count('paragraphs.list')).toBe(2);
  });

  it('a failed load rejects every sharer and frees the key', async () => {
    const reply = deferred<unknown>();
    rpc = fakeRpc({ 'chapters.list': () => reply.promise });
    const a = useChapterStore.getState().loadChapters('d1');
    const b = useChapterStore.getState().loadChapters('d1');
    reply.reject(new Error('boom'));
    await expect(a).rejects.toThrow('boom');
    await expect(b).rejects.toThrow('boom');
    expect(console.error).toHaveBeenCalledWith('[loadChapters]', expect.any(Error));
    rpc.handlers['chapters.list'] = () => [{ id: 'c9', title: 'x' }];
    await useChapterStore.getState().loadChapters('d1');
    expect(useChapterStore.getState().chapters).toHaveLength(1);
  });

  it("drops a late reply for the article that is no longer open", async () => {
    const replyA = deferred<unknown>();
    rpc = fakeRpc({
      'chapters.list': (p) => (p.docId === 'A' ? replyA.promise : [{ id: 'b1', title: 'B one' }]),
    });
    const loadA = useChapterStore.getState().loadChapters('A');
    await useChapterStore.getState().loadChapters('B');
    replyA.resolve([{ id: 'a1', title: 'A one' }]);
    await loadA;
    expect(useChapterStore.getState()).toMatchObject({ docId: 'B', chapters: [{ id: 'b1' }] });
  });

  it('the first load of another article resets the per-article stores, templates stay', async () => {
    rpc = fakeRpc({ 'attachmentDrafts.list': () => [version('v1')] });
    useAttachmentStore.setState({
      docId: 'A',
      templates: [{ id: 'novel', name: 'n', desc: '', summary: '', attachments: [] }],
      attachments: { notes: { type: 'notes', currentDraftId: 'x' } },
      draftsByAttachment: { notes: [version('x')] },
    });
    await useAttachmentStore.getState().loadDrafts('B', 'outline');
    const s = useAttachmentStore.getState();
    expect(s.docId).toBe('B');
    expect(s.attachments).toEqual({});
    expect(Object.keys(s.draftsByAttachment)).toEqual(['outline']);
    expect(s.templates).toHaveLength(1);
  });

  it('ensureAttachment answers from the held record and shares a pending request', async () => {
    const reply = deferred<unknown>();
    rpc = fakeRpc({ 'attachments.ensure': () => reply.promise });
    useAttachmentStore.setState({ docId: 'd1', attachments: { notes: { type: 'notes', currentDraftId: '' } } });
    await expect(useAttachmentStore.getState().ensureAttachment('d1', 'notes')).resolves.toMatchObject({ type: 'notes' });
    const a = useAttachmentStore.getState().ensureAttachment('d1', 'outline');
    const b = useAttachmentStore.getState().ensureAttachment('d1', 'outline');
    reply.resolve({ type: 'outline', currentDraftId: '' });
    await Promise.all([a, b]);
    expect(rpc.count('attachments.ensure')).toBe(1);
    expect(useAttachmentStore.getState().attachments.outline).toBeDefined();
  });

  it('version loads hold the window around the paragraph\'s current version', async () => {
    const reply = ['v6', 'v5', 'v4', 'v3', 'v2', 'v1', 'old'].map(version);
    rpc = fakeRpc({ 'paragraphDrafts.list': (p) => (p.limit === 6 ? reply : [...reply, version('older')]) });
    useParagraphStore.setState({ docId: 'd1', paragraphsByChapter: { c1: [{ id: 'p1', name: '', currentDraftId: 'old' }] } });
    await useParagraphDraftStore.getState().loadDrafts('d1', 'c1', 'p1');
    let s = useParagraphDraftStore.getState();
    expect(s.draftsByParagraph.p1.map((v) => v.id)).toEqual(['v6', 'v5', 'v4', 'v3', 'v2', 'old']);
    expect(s.hasMoreByParagraph.p1).toBe(true);
    await s.expandDrafts('d1', 'c1', 'p1');
    s = useParagraphDraftStore.getState();
    expect(s.draftsByParagraph.p1).toHaveLength(8);
    expect(s.hasMoreByParagraph.p1).toBe(false);
  });
});

describe('an article opened with only current versions', () => {
  const paragraphs = [
    { id: 'p1', name: '', currentDraftId: 'v2' },
    { id: 'p2', name: '', currentDraftId: 'w1' },
    { id: 'p3', name: '', currentDraftId: '' },
  ];
  const open = (startedAt = useParagraphDraftStore.getState().generation()) =>
    useParagraphDraftStore
      .getState()
      .applyFirstPages('d1', paragraphs, { p1: [version('v2')], p2: [version('w1')], p3: [] }, startedAt, { p1: 9, p2: 1, p3: 0 });

  it('holds the current text, offers more only where versions are missing, and the opened list replaces it', async () => {
    useParagraphStore.setState({ docId: 'd1', paragraphsByChapter: { c1: paragraphs } });
    open();
    let s = useParagraphDraftStore.getState();
    expect(s.draftsByParagraph.p1.map((v) => v.id)).toEqual(['v2']);
    expect(s.partialByParagraph).toEqual({ p1: true });
    expect(s.hasMoreByParagraph).toEqual({ p1: true, p2: false, p3: false });

    rpc = fakeRpc({ 'paragraphDrafts.list': () => ['v9', 'v8', 'v7', 'v6', 'v5', 'v4', 'v2'].map(version) });
    await s.loadDrafts('d1', 'c1', 'p1');
    s = useParagraphDraftStore.getState();
    expect(s.draftsByParagraph.p1.map((v) => v.id)).toEqual(['v9', 'v8', 'v7', 'v6', 'v5', 'v2']);
    expect(s.partialByParagraph).toEqual({});
  });

  it('a version saved while the list loads stays, and a boot reply older than a loaded list does not undo it', async () => {
    useParagraphStore.setState({ docId: 'd1', paragraphsByChapter: { c1: paragraphs } });
    const bootAskedAt = useParagraphDraftStore.getState().generation();
    rpc = fakeRpc({
      'paragraphDrafts.list': () => ['v3', 'v2', 'v1'].map(version),
      'paragraphDrafts.create': () => version('v3'),
    });
    await useParagraphDraftStore.getState().createDraft('d1', 'c1', 'p1', 'text v3');
    await useParagraphDraftStore.getState().loadDrafts('d1', 'c1', 'p1');
    open(bootAskedAt);
    const s = useParagraphDraftStore.getState();
    expect(s.draftsByParagraph.p1.map((v) => v.id)).toEqual(['v3', 'v2', 'v1']);
    expect(s.partialByParagraph.p1).toBeUndefined();
  });
});

describe('a paragraph list asked for before a change here and answered after it', () => {
  const held = [{ id: 'p1', name: 'old name', currentDraftId: 'v1' }];
  const answered = [
    { id: 'p1', name: 'old name', currentDraftId: 'v1' },
    { id: 'p2', name: '', currentDraftId: '' },
  ];

  it.each<[string, () => Promise<unknown>, Partial<(typeof held)[0]>]>([
    ['keeps a version saved meanwhile current', () => useParagraphDraftStore.getState().createDraft('d1', 'c1', 'p1', 'saved'), { currentDraftId: 'v2' }],
    ['keeps a version chosen meanwhile current', () => useParagraphStore.getState().updateParagraphDraftId('d1', 'c1', 'p1', 'v0'), { currentDraftId: 'v0' }],
    ['keeps a name given meanwhile', () => useParagraphStore.getState().updateParagraphName('d1', 'c1', 'p1', 'new name'), { name: 'new name' }],
  ])('%s, and takes the rest of the reply', async (_name, change, expected) => {
    const reply = deferred<unknown>();
    rpc = fakeRpc({
      'paragraphs.list': () => reply.promise,
      'paragraphs.update': () => null,
      'paragraphDrafts.create': () => version('v2'),
    });
    useParagraphStore.setState({ docId: 'd1', paragraphsByChapter: { c1: held } });
    const loading = useParagraphStore.getState().loadParagraphs('d1', 'c1');
    await change();
    reply.resolve(answered);
    await loading;
    const list = useParagraphStore.getState().paragraphsByChapter.c1;
    expect(list.map((p) => p.id)).toEqual(['p1', 'p2']);
    expect(list[0]).toMatchObject(expected);
  });
});

describe('reordering', () => {
  it('rebuilds chapters in the sent order and drops ids it does not hold', async () => {
    rpc = fakeRpc({ 'documents.reorderChapters': () => null });
    useChapterStore.setState({ docId: 'd1', chapters: [{ id: 'a', title: 'A' }, { id: 'b', title: 'B' }] });
    await useChapterStore.getState().reorderChapters('d1', ['b', 'ghost', 'a']);
    expect(useChapterStore.getState().chapters.map((c) => c.id)).toEqual(['b', 'a']);
    expect(rpc.calls[0].params).toEqual({ docId: 'd1', chapterOrder: ['b', 'ghost', 'a'] });
  });

  it('a failed reorder leaves the order as it was', async () => {
    rpc = fakeRpc({ 'paragraphs.reorder': () => Promise.reject(new Error('no')) });
    const list = [{ id: 'p1', name: '', currentDraftId: '' }, { id: 'p2', name: '', currentDraftId: '' }];
    useParagraphStore.setState({ docId: 'd1', paragraphsByChapter: { c1: list } });
    await expect(useParagraphStore.getState().reorderParagraphs('d1', 'c1', ['p2', 'p1'])).rejects.toThrow('no');
    expect(useParagraphStore.getState().paragraphsByChapter.c1).toBe(list);
  });
});

describe('deleting a version', () => {
  const setUp = (current: string, held: string[]) => {
    useParagraphStore.setState({ docId: 'd1', paragraphsByChapter: { c1: [{ id: 'p1', name: '', currentDraftId: current }] } });
    useParagraphDraftStore.setState({ docId: 'd1', draftsByParagraph: { p1: held.map(version) } });
  };
  const currentId = () => useParagraphStore.getState().paragraphsByChapter.c1[0].currentDraftId;

  it('makes the newest remaining held version current when the current one goes', async () => {
    rpc = fakeRpc({ 'paragraphDrafts.delete': () => null });
    setUp('C', ['C', 'B', 'A']);
    await useParagraphDraftStore.getState().deleteDraft('d1', 'c1', 'p1', 'C');
    expect(currentId()).toBe('B');
    expect(useParagraphDraftStore.getState().draftsByParagraph.p1.map((v) => v.id)).toEqual(['B', 'A']);
    // Deleting a version that is not current leaves the current one alone.
    await useParagraphDraftStore.getState().deleteDraft('d1', 'c1', 'p1', 'A');
    expect(currentId()).toBe('B');
    await useParagraphDraftStore.getState().deleteDraft('d1', 'c1', 'p1', 'B');
    expect(currentId()).toBe('');
  });

  it('does the same for an attachment', async () => {
    rpc = fakeRpc({ 'attachmentDrafts.delete': () => null });
    useAttachmentStore.setState({
      docId: 'd1',
      attachments: { notes: { type: 'notes', currentDraftId: 'C' } },
      draftsByAttachment: { notes: ['C', 'B'].map(version) },
    });
    await useAttachmentStore.getState().deleteDraft('d1', 'notes', 'C');
    expect(useAttachmentStore.getState().attachments.notes.currentDraftId).toBe('B');
  });

  it('a new version goes in front and becomes current', async () => {
    rpc = fakeRpc({ 'paragraphDrafts.create': (p) => ({ id: 'N', content: p.content, timeCreated: 'z' }) });
    setUp('B', ['B', 'A']);
    await useParagraphDraftStore.getState().createDraft('d1', 'c1', 'p1', 'new text');
    expect(useParagraphDraftStore.getState().draftsByParagraph.p1.map((v) => v.id)).toEqual(['N', 'B', 'A']);
    expect(currentId()).toBe('N');
    expect(rpc.count('paragraphs.update')).toBe(0);
  });
});

describe('articles and templates', () => {
  it('a created article goes first and is announced on the bus', async () => {
    rpc = fakeRpc({ 'documents.create': (p) => ({ id: 'new', title: p.title, templateId: p.templateId }) });
    useDocumentStore.setState({ documents: [{ id: 'old' } as never] });
    const heard = vi.fn();
    const off = eventBus.on('doc:changed', heard);
    await useDocumentStore.getState().createDocument('T', 'novel');
    off();
    expect(useDocumentStore.getState().documents.map((d) => d.id)).toEqual(['new', 'old']);
    expect(heard).toHaveBeenCalledWith({ docId: 'new' });
    expect(rpc.calls[0].params).toEqual({ title: 'T', description: '', templateId: 'novel' });
  });

  it('templates are asked for only until a non-empty list arrived', async () => {
    rpc = fakeRpc({ 'templates.list': () => [] });
    await useAttachmentStore.getState().loadTemplates();
    rpc.handlers['templates.list'] = () => [{ id: 'novel' }];
    await useAttachmentStore.getState().loadTemplates();
    await useAttachmentStore.getState().loadTemplates();
    expect(rpc.count('templates.list')).toBe(2);
  });

  it('the list loaded with the app is taken once by the page, which then asks afresh', async () => {
    rpc = fakeRpc({ 'documents.list': () => [{ id: 'd1' }] });
    const store = useDocumentStore.getState();
    store.startEarlyLoad();
    const early = store.takeEarlyLoad();
    expect(early).not.toBeNull();
    await early;
    expect(useDocumentStore.getState().documents).toEqual([{ id: 'd1' }]);
    expect(store.takeEarlyLoad()).toBeNull();
    expect(rpc.count('documents.list')).toBe(1);

    rpc.handlers['documents.list'] = () => Promise.reject(new Error('down'));
    store.startEarlyLoad();
    await expect(store.takeEarlyLoad()).rejects.toThrow('down');
  });

  it('a failed article list clears the loading flag and rejects', async () => {
    rpc = fakeRpc({ 'documents.list': () => Promise.reject(new Error('down')) });
    await expect(useDocumentStore.getState().loadDocuments()).rejects.toThrow('down');
    expect(useDocumentStore.getState().loading).toBe(false);
  });
});
