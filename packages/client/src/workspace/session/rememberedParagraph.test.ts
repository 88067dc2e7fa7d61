import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, fakeRpc } from '../testing/fakeRpc';
import { resetWorkspaceStores } from '../testing/resetStores';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { keepChangedParagraphs, useParagraphStore } from '../stores/paragraphStore';
import type { Paragraph } from '../types';
import { loadRememberedParagraph } from './rememberedParagraph';

const version = (id: string) => ({ id, content: `text ${id}`, timeCreated: '2026-01-01T00:00:00Z' });
const record = (id: string, currentDraftId: string): Paragraph => ({ id, name: '', currentDraftId }) as Paragraph;
const LEFT_ON = { type: 'paragraph', chapterId: 'c1', paragraphId: 'p1' } as const;
// p1's current version is the oldest of seven: the window must keep it after the newest five.
const SEVEN = ['v7', 'v6', 'v5', 'v4', 'v3', 'v2', 'v1'].map(version);

const yes = (): boolean => true;
const no = (): boolean => false;

let rpc: ReturnType<typeof fakeRpc>;
beforeEach(() => {
  resetWorkspaceStores();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  rpc?.restore();
  vi.restoreAllMocks();
});

describe('the paragraph an article was left on, loaded ahead of the article', () => {
  it('asks for records and versions at once and cuts the window around the current version, whichever answers first', async () => {
    const records = deferred<Paragraph[]>();
    rpc = fakeRpc({
      'paragraphs.list': () => records.promise,
      'paragraphDrafts.list': () => SEVEN,
    });
    const loading = loadRememberedParagraph('d1', LEFT_ON, Promise.resolve(), () => true);
    await vi.waitFor(() => expect(rpc.count('paragraphDrafts.list')).toBe(1));
    expect(rpc.count('paragraphs.list')).toBe(1);
    records.resolve([record('p1', 'v1'), record('p2', 'w1')]);
    expect(await loading).toEqual({ chapterId: 'c1', paragraphId: 'p1' });
    expect(useParagraphDraftStore.getState().draftsByParagraph.p1.map((v) => v.id)).toEqual(['v7', 'v6', 'v5', 'v4', 'v3', 'v1']);
    expect(useParagraphStore.getState().paragraphsByChapter.c1).toHaveLength(2);
  });

  it('waits for the unsaved text before the paragraph can be shown', async () => {
    rpc = fakeRpc({ 'paragraphs.list': () => [record('p1', 'v1')], 'paragraphDrafts.list': () => [version('v1')] });
    const snapshots = deferred<void>();
    let settled = false;
    const loading = loadRememberedParagraph('d1', LEFT_ON, snapshots.promise, () => true).then((r) => ((settled = true), r));
    await vi.waitFor(() => expect(useParagraphDraftStore.getState().draftsByParagraph.p1).toBeDefined());
    expect(settled).toBe(false);
    snapshots.resolve();
    expect(await loading).not.toBeNull();
  });

  it.each([
    ['no view is remembered', null, {}, yes],
    ['a chapter was left open, not a paragraph', { type: 'chapter', chapterId: 'c1' }, {}, yes],
    ['the paragraph is gone from its chapter', LEFT_ON, { records: [record('p2', 'w1')] }, yes],
    ['the chapter cannot be read', LEFT_ON, { recordsFail: true }, yes],
    ['the versions cannot be read', LEFT_ON, { versionsFail: true }, yes],
    ['another article was opened meanwhile', LEFT_ON, {}, no],
  ] as const)('resolves to null when %s, and the article opens as usual', async (_case, view, how, stillCurrent) => {
    const h = how as { records?: Paragraph[]; recordsFail?: boolean; versionsFail?: boolean };
    rpc = fakeRpc({
      'paragraphs.list': () => {
        if (h.recordsFail) throw new Error('network');
        return h.records ?? [record('p1', 'v1')];
      },
      'paragraphDrafts.list': () => {
        if (h.versionsFail) throw new Error('network');
        return [version('v1')];
      },
    });
    expect(await loadRememberedParagraph('d1', view as never, Promise.resolve(), stillCurrent)).toBeNull();
  });

  it('a reply for an article no longer open is not applied to the one that is', async () => {
    const versions = deferred<unknown>();
    rpc = fakeRpc({ 'paragraphs.list': () => [record('p1', 'v1')], 'paragraphDrafts.list': () => versions.promise });
    const loading = loadRememberedParagraph('d1', LEFT_ON, Promise.resolve(), () => false);
    await vi.waitFor(() => expect(rpc.count('paragraphDrafts.list')).toBe(1));
    // The writer went to another article: its stores now belong to d2.
    useParagraphDraftStore.setState({ docId: 'd2', draftsByParagraph: {}, hasMoreByParagraph: {}, partialByParagraph: {} });
    versions.resolve([version('v1')]);
    expect(await loading).toBeNull();
    expect(useParagraphDraftStore.getState().draftsByParagraph).toEqual({});
  });
});

describe('the boot reply arriving after the paragraph was loaded ahead', () => {
  it('keeps the whole window held ahead instead of the current version alone', async () => {
    rpc = fakeRpc({ 'paragraphs.list': () => [record('p1', 'v1')], 'paragraphDrafts.list': () => SEVEN });
    const bootAskedAt = useParagraphDraftStore.getState().generation();
    await loadRememberedParagraph('d1', LEFT_ON, Promise.resolve(), () => true);
    useParagraphDraftStore
      .getState()
      .applyFirstPages('d1', [record('p1', 'v1'), record('p2', 'w1')], { p1: [version('v1')], p2: [version('w1')] }, bootAskedAt, {
        p1: 7,
        p2: 1,
      });
    const s = useParagraphDraftStore.getState();
    expect(s.draftsByParagraph.p1).toHaveLength(6);
    expect(s.partialByParagraph).toEqual({});
    expect(s.draftsByParagraph.p2.map((v) => v.id)).toEqual(['w1']);
  });

  it('a held window without the current version the reply names is replaced by it', async () => {
    rpc = fakeRpc({ 'paragraphs.list': () => [record('p1', 'v1')], 'paragraphDrafts.list': () => [version('v1')] });
    const bootAskedAt = useParagraphDraftStore.getState().generation();
    await loadRememberedParagraph('d1', LEFT_ON, Promise.resolve(), () => true);
    useParagraphDraftStore.getState().applyFirstPages('d1', [record('p1', 'v9')], { p1: [version('v9')] }, bootAskedAt, { p1: 2 });
    const s = useParagraphDraftStore.getState();
    expect(s.draftsByParagraph.p1.map((v) => v.id)).toEqual(['v9']);
    expect(s.partialByParagraph).toEqual({ p1: true });
  });

  it.each([
    ['a paragraph changed here keeps the record held here', ['p1'], 'v-new'],
    ['an unchanged paragraph takes the reply\'s record', [], 'v-old'],
  ])('%s', (_case, changed, expected) => {
    const fromReply = { c1: [record('p1', 'v-old'), record('p2', 'w1')], c2: [record('p3', 'x1')] };
    const held = { c1: [record('p1', 'v-new')] };
    const merged = keepChangedParagraphs(fromReply, held, (id) => changed.includes(id));
    expect(merged.c1.map((p) => p.currentDraftId)).toEqual([expected, 'w1']);
    expect(merged.c2).toEqual(fromReply.c2);
  });

  it('a paragraph changed here but not held keeps the reply\'s record', () => {
    const fromReply = { c1: [record('p1', 'v-old')] };
    expect(keepChangedParagraphs(fromReply, { c1: [] }, () => true).c1[0].currentDraftId).toBe('v-old');
  });
});
