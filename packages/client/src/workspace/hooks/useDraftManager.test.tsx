import { act, fireEvent, render, renderHook, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as toast from '../../core/ui/toast';
import { deferred, fakeRpc } from '../testing/fakeRpc';
import { resetWorkspaceStores } from '../testing/resetStores';
import { ManuscriptSearch } from '../search/ManuscriptSearch';
import { useMatchMarkStore } from '../search/matchMarkStore';
import { buildReviewContext } from '../session/reviewContext';
import { fakeSnapshots } from '../testing/fakeSnapshots';
import { useAttachmentStore } from '../stores/attachmentStore';
import { useChapterStore } from '../stores/chapterStore';
import { useParagraphStore } from '../stores/paragraphStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import type { Template, Version } from '../types';
import { useDraftManager, type DraftManager, type DraftManagerOptions } from './useDraftManager';

// One article: chapter c1 with paragraphs p1 ("first", saved at T0) and p2 ("second"), and an
// outline attachment with one version.
const T0 = Date.parse('2026-01-01T00:00:00.000Z');
const iso = (ms: number) => new Date(ms).toISOString();
const UNKNOWN = new Error('未知的服务操作：documents.open');

function fakeService() {
  const drafts: Record<string, Version[]> = {
    p1: [{ id: 'v1', content: 'first', timeCreated: iso(T0) }],
    p2: [{ id: 'v2', content: 'second', timeCreated: iso(T0) }],
  };
  const paragraphs = () => [
    { id: 'p1', name: '', currentDraftId: drafts.p1[0]?.id ?? '' },
    { id: 'p2', name: '', currentDraftId: drafts.p2[0]?.id ?? '' },
  ];
  const outline = [{ id: 'o1', content: 'plot', timeCreated: iso(T0) }];
  let n = 0;
  const snapshots = fakeSnapshots(() => 'c1');
  const rpc = fakeRpc({
    ...snapshots.handlers,
    'documents.open': () => ({
      document: { id: 'd1', title: 'Doc', templateId: 'novel' },
      chapters: [{ id: 'c1', title: 'One' }],
      paragraphs: { c1: paragraphs() },
      paragraphDrafts: { p1: drafts.p1, p2: drafts.p2 },
      attachments: [{ type: 'outline', currentDraftId: 'o1' }],
      attachmentDrafts: { outline },
    }),
    'chapters.list': () => [{ id: 'c1', title: 'One' }],
    'attachments.list': () => [],
    'attachments.ensure': (p) => ({ type: p.type, currentDraftId: p.type === 'outline' ? 'o1' : '' }),
    'attachmentDrafts.list': (p) => (p.type === 'outline' ? outline : []),
    'paragraphs.list': () => paragraphs(),
    'paragraphs.update': () => null,
    'paragraphDrafts.list': (p) => drafts[p.paragraphId as string],
    'paragraphDrafts.create': (p) => {
      const v = { id: `new${++n}`, content: p.content as string, timeCreated: iso(Date.now()) };
      drafts[p.paragraphId as string].unshift(v);
      return v;
    },
    'paragraphDrafts.delete': (p) => {
      const list = drafts[p.paragraphId as string];
      list.splice(list.findIndex((v) => v.id === p.draftId), 1);
      return { currentDraftId: list[0]?.id ?? '' };
    },
  });
  return { rpc, drafts, snapshots: snapshots.stored };
}

const at = (paragraphId: string | null, extra: Partial<DraftManagerOptions> = {}): DraftManagerOptions => ({
  docId: 'd1',
  template: null,
  selection: paragraphId ? { chapterId: 'c1', paragraphId } : null,
  editingAttachmentId: null,
  viewingChapterId: null,
  viewingFullText: false,
  ...extra,
});

/** Boots the article, then opens the paragraph, as the editor page does. */
async function bootAt(paragraphId: string | null) {
  const hook = renderHook((props: DraftManagerOptions) => useDraftManager(props), { initialProps: at(null) });
  await waitFor(() => expect(hook.result.current.booting).toBe(false));
  hook.rerender(at(paragraphId));
  if (paragraphId) await waitFor(() => expect(hook.result.current.contentLoading).toBe(false));
  return hook;
}
type Hook = Awaited<ReturnType<typeof bootAt>>;
const type = (hook: Hook, text: string) => act(() => hook.result.current.handleChange(text));
const save = async (hook: Hook) => {
  let saved = false;
  await act(async () => {
    saved = await hook.result.current.doSave();
  });
  return saved;
};

/** Saves "one" and types "one two" while that save runs; `meanwhile` runs before it ends as version "n". */
async function saveWhileTyping(hook: Hook, meanwhile: () => void = () => {}) {
  const reply = deferred<unknown>();
  rpc.handlers['paragraphDrafts.create'] = () => reply.promise;
  type(hook, 'one');
  let saving!: Promise<boolean>;
  act(() => {
    saving = hook.result.current.doSave();
  });
  type(hook, 'one two');
  meanwhile();
  await act(async () => {
    reply.resolve({ id: 'n', content: 'one', timeCreated: iso(Date.now()) });
    await saving;
  });
}

let service: ReturnType<typeof fakeService>;
let rpc: ReturnType<typeof fakeRpc>;
beforeEach(() => {
  resetWorkspaceStores();
  service = fakeService();
  rpc = service.rpc;
  vi.spyOn(toast, 'showToast');
  vi.spyOn(toast, 'showErrorToast');
});
afterEach(() => {
  vi.useRealTimers();
  rpc.restore();
  vi.restoreAllMocks();
});

describe('loading the article', () => {
  it('fills every store from the one batched reply', async () => {
    const { result } = await bootAt('p1');
    expect(rpc.calls.map((c) => c.action)).toEqual(['documents.open', 'snapshots.get', 'paragraphDrafts.list']);
    expect(useChapterStore.getState().chapters.map((c) => c.id)).toEqual(['c1']);
    expect(Object.keys(useParagraphDraftStore.getState().draftsByParagraph)).toEqual(['p1', 'p2']);
    expect(useAttachmentStore.getState().draftsByAttachment.outline.map((v) => v.id)).toEqual(['o1']);
    expect(result.current.content).toBe('first');
  });

  it('a paragraph created after booting gets its version list, once', async () => {
    await bootAt(null);
    service.drafts.p3 = [];
    rpc.handlers['paragraphs.create'] = () => ({ id: 'p3', name: '', currentDraftId: '' });
    await act(async () => {
      await useParagraphStore.getState().createParagraph('d1', 'c1');
    });
    await waitFor(() => expect(useParagraphDraftStore.getState().draftsByParagraph.p3).toEqual([]));
    expect(rpc.calls.filter((c) => c.action === 'paragraphDrafts.list').map((c) => c.params.paragraphId)).toEqual(['p3']);
  });

  it('falls back to the per-paragraph load only when the service does not know the action', async () => {
    rpc.handlers['documents.open'] = () => Promise.reject(UNKNOWN);
    const { result } = await bootAt('p2');
    expect(rpc.count('paragraphDrafts.list')).toBeGreaterThanOrEqual(2);
    expect(result.current.content).toBe('second');
  });

  it('any other failure is told, is not taken for an empty article, and can be tried again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const open = rpc.handlers['documents.open'];
    rpc.handlers['documents.open'] = () => Promise.reject(new Error('disk gone'));
    const hook = renderHook(() => useDraftManager(at(null)));
    await waitFor(() => expect(hook.result.current.openFailure).toBe('加载失败，请重试'));
    expect(hook.result.current.booting).toBe(true);
    expect(rpc.count('chapters.list')).toBe(0);

    rpc.handlers['documents.open'] = open;
    act(() => hook.result.current.retryOpen());
    await waitFor(() => expect(hook.result.current.booting).toBe(false));
    expect(hook.result.current.openFailure).toBeNull();
    expect(useChapterStore.getState().chapters.length).toBeGreaterThan(0);
  });

  it('a reply for an article left meanwhile changes nothing', async () => {
    const reply = deferred<unknown>();
    const stale = rpc.handlers['documents.open']({});
    rpc.handlers['documents.open'] = (p) => (p.docId === 'd1' ? reply.promise : { ...(stale as object), chapters: [{ id: 'other', title: 'B' }], paragraphs: {}, paragraphDrafts: {}, attachments: [], attachmentDrafts: {} });
    const hook = renderHook((props: DraftManagerOptions) => useDraftManager(props), { initialProps: at(null) });
    hook.rerender({ ...at(null), docId: 'd2' });
    await waitFor(() => expect(hook.result.current.booting).toBe(false));
    reply.resolve(stale);
    await act(async () => {});
    expect(useChapterStore.getState()).toMatchObject({ docId: 'd2', chapters: [{ id: 'other' }] });
  });
});

describe('snapshots of unsaved text', () => {
  const stored = () => service.snapshots.get('p:p1');
  /** Lets the snapshot requests on their way settle. */
  const settle = () => act(async () => {});

  it('restores the service\'s snapshot and marks the editor dirty', async () => {
    service.snapshots.set('p:p1', { content: 'typed but not saved', baseVersionId: 'v1' });
    const { result } = await bootAt('p1');
    await waitFor(() => expect(result.current.content).toBe('typed but not saved'));
    expect(result.current.dirty).toBe(true);
    expect(toast.showToast).toHaveBeenCalledWith('已恢复未保存的草稿，请记得保存');
  });

  it.each([
    // Typed while a save ran that made the current version: newer, whatever the clocks say.
    ['typed on an older version, text not stored: shown', 'first, typed on', 'v0', 'first, typed on', true, true],
    ['typed on an older version, text stored since: removed', 'first', 'v0', 'first', false, false],
    ['equal to the version it was typed on: kept, not shown', 'first', 'v1', 'first', false, true],
  ])('a snapshot %s', async (_name, text, base, shown, dirty, kept) => {
    service.snapshots.set('p:p1', { content: text, baseVersionId: base });
    const { result } = await bootAt('p1');
    await waitFor(() => expect(result.current.content).toBe(shown));
    await settle();
    expect(result.current.dirty).toBe(dirty);
    expect(stored() !== undefined).toBe(kept);
  });

  it('writes the snapshot with its base version 500 ms after the last keystroke, and at once when the target changes', async () => {
    const hook = await bootAt('p1');
    vi.useFakeTimers();
    type(hook, 'a');
    act(() => vi.advanceTimersByTime(400));
    type(hook, 'ab');
    act(() => vi.advanceTimersByTime(400));
    await settle();
    expect(stored()).toBeUndefined();
    act(() => vi.advanceTimersByTime(100));
    await settle();
    expect(stored()).toEqual({ content: 'ab', baseVersionId: 'v1' });

    type(hook, 'abc');
    hook.rerender(at('p2'));
    await settle();
    expect(stored()?.content).toBe('abc');
    expect(hook.result.current.content).toBe('second');
    expect(hook.result.current.dirty).toBe(false);
  });

  it('never has two writes of one target on their way; the newest text is written last', async () => {
    const first = deferred<unknown>();
    const hook = await bootAt('p1');
    const put = rpc.handlers['snapshots.put'];
    rpc.handlers['snapshots.put'] = (p) => (p.content === 'a' ? first.promise.then(() => put(p)) : put(p));
    for (const text of ['a', 'ab', 'abc']) {
      type(hook, text);
      hook.result.current.flushSnapshot();
    }
    await settle();
    expect(rpc.count('snapshots.put')).toBe(1);
    await act(async () => first.resolve(null));
    await settle();
    // 'ab' waited behind 'a' and was replaced by 'abc' before it left.
    expect(rpc.calls.filter((c) => c.action === 'snapshots.put').map((c) => c.params.content)).toEqual(['a', 'abc']);
    expect(stored()?.content).toBe('abc');
  });

  it('a page hide sends the pending snapshot in a request that outlives the page', async () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response('{}'));
    const hook = await bootAt('p1');
    type(hook, 'before reload');
    window.dispatchEvent(new Event('pagehide'));
    expect(fetchSpy).toHaveBeenCalledTimes(1);
    const [url, init] = fetchSpy.mock.calls[0];
    expect(url).toBe('/api/snapshots.put');
    expect(init).toMatchObject({ method: 'POST', keepalive: true });
    expect(JSON.parse(String(init?.body))).toEqual({ docId: 'd1', paragraphId: 'p1', content: 'before reload', baseVersionId: 'v1' });
  });

  it('a refused write is reported once, not on every write', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const hook = await bootAt('p1');
    const put = rpc.handlers['snapshots.put'];
    rpc.handlers['snapshots.put'] = () => Promise.reject(new Error('disk full'));
    for (const text of ['a', 'ab', 'abc']) {
      type(hook, text);
      hook.result.current.flushSnapshot();
      await settle();
    }
    expect(toast.showErrorToast).toHaveBeenCalledTimes(1);
    expect(toast.showErrorToast).toHaveBeenCalledWith('未保存的文字没能备份（服务没有接收，本机存储也已满），请尽快保存');
    rpc.handlers['snapshots.put'] = put;
    type(hook, 'abcd');
    hook.result.current.flushSnapshot();
    await settle();
    expect(stored()?.content).toBe('abcd');
  });

  it('discarding removes the snapshot, so the text is not offered again', async () => {
    const hook = await bootAt('p1');
    type(hook, 'thrown away');
    hook.result.current.flushSnapshot();
    await settle();
    expect(stored()?.content).toBe('thrown away');
    act(() => hook.result.current.discard());
    await settle();
    expect(stored()).toBeUndefined();
    expect(hook.result.current).toMatchObject({ dirty: false, content: 'first' });
    hook.rerender(at('p2'));
    hook.rerender(at('p1'));
    await waitFor(() => expect(hook.result.current.content).toBe('first'));
    expect(toast.showToast).not.toHaveBeenCalled();
  });
});

describe('a window about to close', () => {
  it('hears that the snapshot requests are answered only once the discarded text is dropped', async () => {
    const held = deferred<unknown>();
    const hook = await bootAt('p1');
    const put = rpc.handlers['snapshots.put'];
    rpc.handlers['snapshots.put'] = (p) => held.promise.then(() => put(p));
    type(hook, 'not wanted');
    hook.result.current.flushSnapshot();
    act(() => hook.result.current.discard());
    let settled = false;
    void hook.result.current.snapshotsSettled().then(() => (settled = true));
    await act(async () => {});
    expect(settled).toBe(false);
    await act(async () => held.resolve(null));
    await waitFor(() => expect(settled).toBe(true));
    expect(rpc.calls.filter((c) => c.action.startsWith('snapshots.') && c.action !== 'snapshots.get').map((c) => c.action)).toEqual([
      'snapshots.put',
      'snapshots.drop',
    ]);
    expect(service.snapshots.get('p:p1')).toBeUndefined();
  });
});

describe('saving', () => {
  it('creates a version, removes the snapshot and clears dirty', async () => {
    const hook = await bootAt('p1');
    type(hook, 'edited');
    hook.result.current.flushSnapshot();
    expect(await save(hook)).toBe(true);
    await act(async () => {});
    expect(rpc.calls.find((c) => c.action === 'paragraphDrafts.create')?.params).toMatchObject({ content: 'edited' });
    expect(service.snapshots.get('p:p1')).toBeUndefined();
    expect(hook.result.current).toMatchObject({ dirty: false, activeCurrentDraftId: 'new1', content: 'edited' });
  });

  it('is single-flight: Save then Review (or a double click) stores one version', async () => {
    const reply = deferred<unknown>();
    const hook = await bootAt('p1');
    rpc.handlers['paragraphDrafts.create'] = () => reply.promise;
    type(hook, 'once');
    let first!: Promise<boolean>, second!: Promise<boolean>;
    act(() => {
      first = hook.result.current.doSave();
      second = hook.result.current.doSave();
    });
    await act(async () => {
      reply.resolve({ id: 'n', content: 'once', timeCreated: iso(Date.now()) });
      expect(await Promise.all([first, second])).toEqual([true, true]);
    });
    expect(rpc.count('paragraphDrafts.create')).toBe(1);
    expect(await save(hook)).toBe(false);
  });

  it('typing during the save keeps the newer text dirty, and its snapshot', async () => {
    const hook = await bootAt('p1');
    await saveWhileTyping(hook, () => hook.result.current.flushSnapshot());
    await act(async () => {});
    expect(hook.result.current).toMatchObject({ dirty: true, content: 'one two' });
    expect(service.snapshots.get('p:p1')?.content).toBe('one two');
  });

  it('a failed save keeps the text, its pending snapshot, and resolves to false', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const hook = await bootAt('p1');
    rpc.handlers['paragraphDrafts.create'] = () => Promise.reject(new Error('disk full'));
    type(hook, 'keep me');
    expect(await save(hook)).toBe(false);
    expect(toast.showErrorToast).toHaveBeenCalledWith('保存失败，请重试');
    expect(hook.result.current).toMatchObject({ dirty: true, content: 'keep me', saving: false });
    hook.result.current.flushSnapshot();
    await act(async () => {});
    expect(service.snapshots.get('p:p1')?.content).toBe('keep me');
  });

  it('a version list asked for before the save and answered after it changes nothing', async () => {
    const late = deferred<unknown>();
    const hook = await bootAt('p1');
    rpc.handlers['paragraphDrafts.list'] = () => late.promise;
    hook.rerender(at('p2'));
    hook.rerender(at('p1')); // asks for p1's versions again; the reply is held back
    await waitFor(() => expect(hook.result.current.content).toBe('first'));
    type(hook, 'saved text');
    await save(hook);
    await act(async () => late.resolve([{ id: 'v1', content: 'first', timeCreated: iso(T0) }]));
    expect(hook.result.current).toMatchObject({ content: 'saved text', activeCurrentDraftId: 'new1', dirty: false });
    expect(hook.result.current.activeDrafts.map((v) => v.id)).toEqual(['new1', 'v1']);
  });

  describe('leaving while a save runs stores the newest text first', () => {
    it('waits for the running save, then stores what was typed during it', async () => {
      const first = deferred<unknown>();
      const hook = await bootAt('p1');
      rpc.handlers['paragraphDrafts.create'] = (p) => (p.content === 'one' ? first.promise : { id: 'n2', content: p.content, timeCreated: iso(Date.now()) });
      type(hook, 'one');
      act(() => void hook.result.current.doSave());
      type(hook, 'one two');
      let leaving!: Promise<boolean>;
      let settled = false;
      act(() => {
        leaving = hook.result.current.saveLatest().then((ok) => ((settled = true), ok));
      });
      await act(async () => {});
      expect(settled).toBe(false);
      await act(async () => {
        first.resolve({ id: 'n1', content: 'one', timeCreated: iso(Date.now()) });
        expect(await leaving).toBe(true);
      });
      expect(rpc.calls.filter((c) => c.action === 'paragraphDrafts.create').map((c) => c.params.content)).toEqual(['one', 'one two']);
      expect(hook.result.current).toMatchObject({ dirty: false, content: 'one two', activeCurrentDraftId: 'n2' });
    });

    it("the question asked on paragraph B is not answered by A's save", async () => {
      const first = deferred<unknown>();
      const hook = await bootAt('p1');
      rpc.handlers['paragraphDrafts.create'] = (p) =>
        p.paragraphId === 'p1' ? first.promise : { id: 'b1', content: p.content, timeCreated: iso(Date.now()) };
      type(hook, 'on A');
      act(() => void hook.result.current.doSave());
      hook.rerender(at('p2'));
      await waitFor(() => expect(hook.result.current.content).toBe('second'));
      type(hook, 'on B');
      let leaving!: Promise<boolean>;
      act(() => {
        leaving = hook.result.current.saveLatest();
      });
      await act(async () => {
        first.resolve({ id: 'a1', content: 'on A', timeCreated: iso(Date.now()) });
        expect(await leaving).toBe(true);
      });
      expect(rpc.calls.filter((c) => c.action === 'paragraphDrafts.create').map((c) => [c.params.paragraphId, c.params.content])).toEqual([
        ['p1', 'on A'],
        ['p2', 'on B'],
      ]);
      expect(hook.result.current).toMatchObject({ dirty: false, content: 'on B', saving: false });
    });

    it('a failing second save keeps the text and says no', async () => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const hook = await bootAt('p1');
      rpc.handlers['paragraphDrafts.create'] = () => Promise.reject(new Error('disk full'));
      type(hook, 'keep');
      let ok = true;
      await act(async () => {
        ok = await hook.result.current.saveLatest();
      });
      expect(ok).toBe(false);
      expect(hook.result.current).toMatchObject({ dirty: true, content: 'keep' });
    });
  });

  it('nothing to save when the text is unchanged', async () => {
    const hook = await bootAt('p1');
    expect(await save(hook)).toBe(false);
    expect(rpc.count('paragraphDrafts.create')).toBe(0);
  });
});

describe('versions and discarding', () => {
  it('discarding shows the stored text also when the target stays', async () => {
    const hook = await bootAt('p1');
    type(hook, 'scrap this');
    act(() => hook.result.current.discard());
    expect(hook.result.current).toMatchObject({ content: 'first', dirty: false });
  });

  it('discarding, then deleting the current version, shows the new current version', async () => {
    const hook = await bootAt('p1');
    type(hook, 'v2 text');
    await save(hook);
    type(hook, 'scrap this');
    act(() => hook.result.current.discard());
    await act(() => hook.result.current.handleDraftDelete('new1'));
    expect(hook.result.current).toMatchObject({ content: 'first', dirty: false, activeCurrentDraftId: 'v1' });
  });

  it('a failed version choice brings the previous text back as it was: saved text stays clean', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const hook = await bootAt('p1');
    type(hook, 'v2 text');
    await save(hook);
    rpc.handlers['paragraphs.update'] = () => Promise.reject(new Error('no'));
    await act(() => hook.result.current.handleDraftSelect({ id: 'v1', content: 'first', timeCreated: iso(T0) }));
    expect(hook.result.current).toMatchObject({ content: 'v2 text', dirty: false });
  });

  it('text typed while a version choice runs survives its failure, unsaved', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const hook = await bootAt('p1');
    type(hook, 'v2 text');
    await save(hook);
    const reply = deferred<unknown>();
    rpc.handlers['paragraphs.update'] = () => reply.promise;
    let choosing!: Promise<void>;
    act(() => {
      choosing = hook.result.current.handleDraftSelect({ id: 'v1', content: 'first', timeCreated: iso(T0) });
    });
    expect(hook.result.current.content).toBe('first');
    type(hook, 'first, and more');
    await act(async () => {
      reply.reject(new Error('no'));
      await choosing;
    });
    expect(hook.result.current).toMatchObject({ content: 'first, and more', dirty: true, activeCurrentDraftId: 'new1' });
  });

  it('deleting the current version while the writer types changes the base, not the box', async () => {
    const hook = await bootAt('p1');
    type(hook, 'v2 text');
    await save(hook);
    const reply = deferred<unknown>();
    rpc.handlers['paragraphDrafts.delete'] = () => reply.promise;
    let deleting!: Promise<void>;
    act(() => {
      deleting = hook.result.current.handleDraftDelete('new1');
    });
    type(hook, 'v2 text, typed on');
    await act(async () => {
      reply.resolve({ currentDraftId: 'v1' });
      await deleting;
    });
    expect(hook.result.current).toMatchObject({ content: 'v2 text, typed on', dirty: true, activeCurrentDraftId: 'v1' });
    // Typing back to what is now stored leaves nothing to save.
    type(hook, 'first');
    expect(hook.result.current.dirty).toBe(false);
    expect(await save(hook)).toBe(false);
    expect(rpc.count('paragraphDrafts.create')).toBe(1);
  });

  it('a full version list asked for before a save is not applied after it', async () => {
    const hook = await bootAt('p1');
    const full = deferred<unknown>();
    rpc.handlers['paragraphDrafts.list'] = () => full.promise;
    let expanding!: Promise<void>;
    act(() => {
      expanding = hook.result.current.handleDraftsExpand();
    });
    type(hook, 'saved meanwhile');
    await save(hook);
    await act(async () => {
      full.resolve([{ id: 'v1', content: 'first', timeCreated: iso(T0) }]);
      await expanding;
    });
    expect(hook.result.current.activeDrafts.map((v) => v.id)).toEqual(['new1', 'v1']);
    expect(hook.result.current).toMatchObject({ activeCurrentDraftId: 'new1', content: 'saved meanwhile' });
  });
});

describe('attachments', () => {
  const outlineTemplate = { id: 'novel', attachments: [{ type: 'outline', name: 'Outline' }, { type: 'notes', name: 'Notes' }] } as unknown as Template;

  it('an attachment whose versions are not held shows the loading state, then its text', async () => {
    const notes = deferred<unknown>();
    rpc.handlers['attachmentDrafts.list'] = (p) => (p.type === 'notes' ? notes.promise : []);
    const hook = renderHook((props: DraftManagerOptions) => useDraftManager(props), {
      initialProps: at(null, { template: outlineTemplate }),
    });
    await waitFor(() => expect(hook.result.current.booting).toBe(false));
    hook.rerender(at(null, { template: outlineTemplate, editingAttachmentId: 'notes' }));
    expect(hook.result.current).toMatchObject({ contentLoading: true, content: '' });
    await act(async () => notes.resolve([{ id: 'n1', content: 'notes text', timeCreated: iso(T0) }]));
    await waitFor(() => expect(hook.result.current).toMatchObject({ contentLoading: false, content: 'notes text' }));
    // Only the slot the batched reply did not bring was loaded.
    expect(rpc.calls.filter((c) => c.action === 'attachments.ensure').map((c) => c.params.type)).toEqual(['notes']);
  });
});

describe('search marks', () => {
  it('a keystroke drops a mark still waiting for its text', async () => {
    const hook = await bootAt('p1');
    useMatchMarkStore.getState().request({ targetKey: 'p:c1/p2', query: 'second', offset: 0, length: 6 });
    type(hook, 'first!');
    expect(useMatchMarkStore.getState().mark).toBeNull();
  });
});

describe('versions that fail to load', () => {
  it('shut the box with the error until a retry brings them', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const hook = await bootAt(null);
    rpc.handlers['paragraphDrafts.list'] = () => Promise.reject(new Error('gone'));
    // The batched reply brought p1's versions; a paragraph without them must fetch its own.
    useParagraphDraftStore.setState({ draftsByParagraph: {} });
    hook.rerender(at('p1'));
    await waitFor(() => expect(hook.result.current.loadFailed).toBe(true));
    expect(hook.result.current).toMatchObject({ contentLoading: false, content: '' });
    expect(toast.showErrorToast).toHaveBeenCalledWith('加载失败，请重试');

    rpc.handlers['paragraphDrafts.list'] = (p) => service.drafts[p.paragraphId as string];
    act(() => hook.result.current.retryLoad());
    expect(hook.result.current.contentLoading).toBe(true);
    await waitFor(() => expect(hook.result.current).toMatchObject({ loadFailed: false, contentLoading: false, content: 'first' }));
  });

  it('an attachment whose versions are not held fetches them when opened, with the same retry', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const hook = await bootAt(null);
    let fail = true;
    rpc.handlers['attachmentDrafts.list'] = () => (fail ? Promise.reject(new Error('gone')) : [{ id: 'o1', content: 'plot', timeCreated: iso(T0) }]);
    useAttachmentStore.setState({ draftsByAttachment: {} });
    hook.rerender(at(null, { editingAttachmentId: 'outline' }));
    await waitFor(() => expect(hook.result.current.loadFailed).toBe(true));
    fail = false;
    act(() => hook.result.current.retryLoad());
    await waitFor(() => expect(hook.result.current).toMatchObject({ loadFailed: false, content: 'plot' }));
  });
});

describe('review context', () => {
  it('is composed when asked: the paragraphs before the selected one and the editor text', async () => {
    await bootAt('p2');
    const shown = { selection: { chapterId: 'c1', paragraphId: 'p2' }, editingAttachmentId: null, viewingChapterId: null, viewingFullText: false };
    expect(buildReviewContext(shown, 'second, revised', null)).toBe('[前面段落]\nfirst\n\n---\n\n[当前段落]\nsecond, revised');
  });
});

describe('unsaved text that was never read', () => {
  it('shuts the box, so no keystroke writes over it, until a retry reads it', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    service.snapshots.set('p:p1', { content: 'typed but not saved', baseVersionId: 'v1' });
    const get = rpc.handlers['snapshots.get'];
    rpc.handlers['snapshots.get'] = () => Promise.reject(new Error('disk busy'));
    const hook = await bootAt('p1');
    expect(hook.result.current).toMatchObject({ loadFailed: true, loadFailure: 'snapshots', content: '' });
    type(hook, 'x');
    hook.result.current.flushSnapshot();
    await act(async () => {});
    expect(rpc.count('snapshots.put')).toBe(0);
    expect(service.snapshots.get('p:p1')?.content).toBe('typed but not saved');

    rpc.handlers['snapshots.get'] = get;
    act(() => hook.result.current.retryLoad());
    await waitFor(() => expect(hook.result.current).toMatchObject({ loadFailed: false, content: 'typed but not saved', dirty: true }));
  });
});

describe('a version made elsewhere under unsaved text', () => {
  const theirs: Version = { id: 'r1', content: 'theirs', timeCreated: iso(T0 + 1000) };
  /** What a replace across the manuscript does to the stores when it lands. */
  const replacedElsewhere = () => {
    service.drafts.p1.unshift(theirs);
    act(() => useParagraphDraftStore.getState().versionAdded('d1', 'c1', 'p1', theirs));
  };

  it('keeps the text and says so; Save does not store it over that version without the writer\'s word', async () => {
    const hook = await bootAt('p1');
    type(hook, 'mine');
    replacedElsewhere();
    expect(hook.result.current).toMatchObject({ content: 'mine', dirty: true, baseMoved: true, activeCurrentDraftId: 'r1' });
    expect(await save(hook)).toBe(false);
    expect(rpc.count('paragraphDrafts.create')).toBe(0);
    expect(toast.showErrorToast).toHaveBeenCalledWith('这段文字在你编辑时已在别处改动，请先在编辑框上方选择保留哪一份。');

    // Keeping both: the writer's text becomes the newest version, the other stays in the list.
    await act(async () => {
      expect(await hook.result.current.keepMine()).toBe(true);
    });
    expect(rpc.calls.filter((c) => c.action === 'paragraphDrafts.create').map((c) => c.params.content)).toEqual(['mine']);
    expect(hook.result.current).toMatchObject({ content: 'mine', dirty: false, baseMoved: false });
    expect(hook.result.current.activeDrafts.map((v) => v.id)).toEqual(['new1', 'r1', 'v1']);
  });

  it('its snapshot names the version it was typed on, so a reload still tells', async () => {
    const hook = await bootAt('p1');
    type(hook, 'mine');
    replacedElsewhere();
    type(hook, 'mine, more');
    hook.result.current.flushSnapshot();
    await act(async () => {});
    expect(service.snapshots.get('p:p1')).toEqual({ content: 'mine, more', baseVersionId: 'v1' });

    hook.unmount();
    resetWorkspaceStores();
    const reloaded = await bootAt('p1');
    await waitFor(() => expect(reloaded.result.current.content).toBe('mine, more'));
    expect(reloaded.result.current).toMatchObject({ dirty: true, baseMoved: true, activeCurrentDraftId: 'r1' });
    expect(await save(reloaded)).toBe(false);
    expect(rpc.count('paragraphDrafts.create')).toBe(0);
  });

  it('made in another window: the service refuses its snapshot, the page fetches the new version and tells the writer', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const hook = await bootAt('p1');
    // The service takes no snapshot on a version older than the current one.
    const put = rpc.handlers['snapshots.put'];
    rpc.handlers['snapshots.put'] = (p) =>
      p.baseVersionId === service.drafts.p1[0].id ? put(p) : Promise.reject(new Error('这段文字已有更新的版本'));
    service.drafts.p1.unshift(theirs);
    type(hook, 'mine');
    hook.result.current.flushSnapshot();
    await waitFor(() => expect(hook.result.current).toMatchObject({ content: 'mine', baseMoved: true, activeCurrentDraftId: 'r1' }));
    expect(await save(hook)).toBe(false);
    expect(rpc.count('paragraphDrafts.create')).toBe(0);
  });

  it('text typed during the writer\'s own save is backed up on the version that save made', async () => {
    const hook = await bootAt('p1');
    await saveWhileTyping(hook);
    hook.result.current.flushSnapshot();
    await act(async () => {});
    expect(service.snapshots.get('p:p1')).toEqual({ content: 'one two', baseVersionId: 'n' });
    expect(hook.result.current.baseMoved).toBe(false);
  });
});

describe('a replace across the manuscript that changes the open paragraph', () => {
  const replaced: Version = { id: 'r1', content: 'FIRST', timeCreated: iso(T0 + 1000) };
  const hitOnP1 = {
    kind: 'paragraph',
    docId: 'd1',
    docTitle: '',
    chapterId: 'c1',
    chapterTitle: 'One',
    paragraphId: 'p1',
    paragraphNumber: 1,
    snippet: { before: '', match: 'first', after: '', cutBefore: false, cutAfter: false },
    offset: 0,
    length: 5,
    matchCount: 1,
    versionId: 'v1',
  };
  const editor: { now?: DraftManager } = {};
  function Page() {
    const dm = useDraftManager(at('p1'));
    editor.now = dm;
    return (
      <ManuscriptSearch
        docId="d1"
        template={null}
        unsavedTargetKey={dm.dirty ? 'p:c1/p1' : ''}
        onSelectParagraph={() => {}}
        onSelectAttachment={() => {}}
      />
    );
  }

  it('takes no typing there while it runs, then shows the replaced text', async () => {
    const reply = deferred<unknown>();
    rpc.handlers['search.query'] = () => ({ hits: [hitOnP1], more: false });
    rpc.handlers['search.replace'] = () => reply.promise;
    render(<Page />);
    await waitFor(() => expect(editor.now).toMatchObject({ booting: false, content: 'first' }));
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'first' } });
    await screen.findByText('1 个段落或附件', undefined, { timeout: 5000 });
    fireEvent.click(screen.getByRole('button', { name: '替换' }));
    fireEvent.change(screen.getByLabelText('替换为'), { target: { value: 'FIRST' } });
    fireEvent.click(screen.getByRole('button', { name: '替换所选' }));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: '替换' }));
    await waitFor(() => expect(rpc.count('search.replace')).toBe(1));

    act(() => editor.now!.handleChange('first, typed while it runs'));
    expect(editor.now).toMatchObject({ content: 'first', dirty: false, replacing: true });

    service.drafts.p1.unshift(replaced);
    await act(async () => reply.resolve({ replaced: 1, targets: [{ id: 'p1', kind: 'paragraph', chapterId: 'c1', count: 1, version: replaced }], skipped: [] }));
    await waitFor(() => expect(editor.now).toMatchObject({ content: 'FIRST', dirty: false, replacing: false }));
    act(() => editor.now!.handleChange('FIRST, typed after'));
    expect(editor.now).toMatchObject({ content: 'FIRST, typed after', dirty: true, baseMoved: false });
    expect(rpc.calls.some((c) => c.action === 'snapshots.put' && String(c.params.content).startsWith('first,'))).toBe(false);
  });
});
