import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as toast from '../../core/ui/toast';
import { deferred, fakeRpc } from '../testing/fakeRpc';
import { resetWorkspaceStores } from '../testing/resetStores';
import { getDraftSnapshot, saveDraftSnapshot } from '../session/snapshots';
import { useDraftManager, type DraftManagerOptions } from './useDraftManager';

// One article: chapter c1 with paragraphs p1 ("first", saved at T0) and p2 ("second").
const T0 = Date.parse('2026-01-01T00:00:00.000Z');
const iso = (ms: number) => new Date(ms).toISOString();

function fakeService() {
  const drafts: Record<string, { id: string; content: string; timeCreated: string }[]> = {
    p1: [{ id: 'v1', content: 'first', timeCreated: iso(T0) }],
    p2: [{ id: 'v2', content: 'second', timeCreated: iso(T0) }],
  };
  let n = 0;
  return fakeRpc({
    'chapters.list': () => [{ id: 'c1', title: 'One' }],
    'attachments.list': () => [],
    'paragraphs.list': () => [
      { id: 'p1', name: '', currentDraftId: 'v1' },
      { id: 'p2', name: '', currentDraftId: 'v2' },
    ],
    'paragraphDrafts.list': (p) => drafts[p.paragraphId as string],
    'paragraphDrafts.create': (p) => ({ id: `new${++n}`, content: p.content, timeCreated: iso(Date.now()) }),
  });
}

const at = (paragraphId: string | null): DraftManagerOptions => ({
  docId: 'd1',
  template: null,
  selection: paragraphId ? { chapterId: 'c1', paragraphId } : null,
  editingAttachmentId: null,
  viewingChapterId: null,
  viewingFullText: false,
});

/** Boots the article, then opens the paragraph, as the editor page does. */
async function bootAt(paragraphId: string | null) {
  const hook = renderHook((props: DraftManagerOptions) => useDraftManager(props), { initialProps: at(null) });
  await waitFor(() => expect(hook.result.current.booting).toBe(false));
  hook.rerender(at(paragraphId));
  return hook;
}

let rpc: ReturnType<typeof fakeRpc>;
beforeEach(() => {
  resetWorkspaceStores();
  rpc = fakeService();
  vi.spyOn(toast, 'showToast');
  vi.spyOn(toast, 'showErrorToast');
});
afterEach(() => {
  vi.useRealTimers();
});

describe('snapshots of unsaved text', () => {
  it('restores a snapshot newer than the current version and marks the editor dirty', async () => {
    saveDraftSnapshot('d1', 'p:c1/p1', 'typed but not saved');
    const { result } = await bootAt('p1');
    await waitFor(() => expect(result.current.content).toBe('typed but not saved'));
    expect(result.current.dirty).toBe(true);
    expect(toast.showToast).toHaveBeenCalledWith('已恢复未保存的草稿，请记得保存');
  });

  it.each([
    ['older than the current version: removed, version shown', 'stale text', T0 - 1000, 'first', false],
    ['equal to the version: kept but not shown', 'first', T0 + 1000, 'first', true],
  ])('a snapshot %s', async (_name, text, updatedAt, shown, kept) => {
    vi.spyOn(Date, 'now').mockReturnValue(updatedAt);
    saveDraftSnapshot('d1', 'p:c1/p1', text);
    vi.mocked(Date.now).mockRestore();
    const { result } = await bootAt('p1');
    await waitFor(() => expect(result.current.content).toBe(shown));
    expect(result.current.dirty).toBe(false);
    expect(getDraftSnapshot('d1', 'p:c1/p1') !== null).toBe(kept);
    expect(toast.showToast).not.toHaveBeenCalled();
  });

  it('writes the snapshot 500 ms after the last keystroke, and at once when the target changes', async () => {
    const hook = await bootAt('p1');
    vi.useFakeTimers();
    act(() => hook.result.current.handleChange('a'));
    act(() => vi.advanceTimersByTime(400));
    act(() => hook.result.current.handleChange('ab'));
    act(() => vi.advanceTimersByTime(400));
    expect(getDraftSnapshot('d1', 'p:c1/p1')).toBeNull();
    act(() => vi.advanceTimersByTime(100));
    expect(getDraftSnapshot('d1', 'p:c1/p1')?.content).toBe('ab');

    act(() => hook.result.current.handleChange('abc'));
    hook.rerender(at('p2'));
    expect(getDraftSnapshot('d1', 'p:c1/p1')?.content).toBe('abc');
    expect(hook.result.current.content).toBe('second');
    expect(hook.result.current.dirty).toBe(false);
  });

  it('a page hide writes the pending snapshot under the article it was typed for', async () => {
    const hook = await bootAt('p1');
    act(() => hook.result.current.handleChange('before reload'));
    window.dispatchEvent(new Event('pagehide'));
    expect(getDraftSnapshot('d1', 'p:c1/p1')?.content).toBe('before reload');
  });
});

describe('saving', () => {
  it('creates a version, removes the snapshot and clears dirty', async () => {
    const hook = await bootAt('p1');
    act(() => hook.result.current.handleChange('edited'));
    window.dispatchEvent(new Event('pagehide'));
    let saved = false;
    await act(async () => {
      saved = await hook.result.current.doSave();
    });
    expect(saved).toBe(true);
    expect(rpc.calls.find((c) => c.action === 'paragraphDrafts.create')?.params).toMatchObject({ content: 'edited' });
    expect(getDraftSnapshot('d1', 'p:c1/p1')).toBeNull();
    expect(hook.result.current.dirty).toBe(false);
    expect(hook.result.current.activeCurrentDraftId).toBe('new1');
    expect(hook.result.current.content).toBe('edited');
  });

  it('typing during the save keeps the editor dirty with the newer text', async () => {
    const reply = deferred<unknown>();
    const hook = await bootAt('p1');
    rpc.handlers['paragraphDrafts.create'] = () => reply.promise;
    act(() => hook.result.current.handleChange('one'));
    let saving!: Promise<boolean>;
    act(() => {
      saving = hook.result.current.doSave();
    });
    act(() => hook.result.current.handleChange('one two'));
    await act(async () => {
      reply.resolve({ id: 'n', content: 'one', timeCreated: iso(Date.now()) });
      await saving;
    });
    expect(hook.result.current.dirty).toBe(true);
    expect(hook.result.current.content).toBe('one two');
  });

  it('a failed save keeps the text, reports it and resolves to false', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const hook = await bootAt('p1');
    rpc.handlers['paragraphDrafts.create'] = () => Promise.reject(new Error('disk full'));
    act(() => hook.result.current.handleChange('keep me'));
    let saved = true;
    await act(async () => {
      saved = await hook.result.current.doSave();
    });
    expect(saved).toBe(false);
    expect(toast.showErrorToast).toHaveBeenCalledWith('保存失败，请重试');
    expect(hook.result.current).toMatchObject({ dirty: true, content: 'keep me', saving: false });
  });

  it('nothing to save when the text is unchanged', async () => {
    const hook = await bootAt('p1');
    await expect(hook.result.current.doSave()).resolves.toBe(false);
    expect(rpc.count('paragraphDrafts.create')).toBe(0);
  });
});

describe('review context', () => {
  it('quotes the paragraphs before the selected one and the editor text', async () => {
    const hook = await bootAt('p2');
    act(() => hook.result.current.handleChange('second, revised'));
    expect(hook.result.current.reviewContext).toBe('[前面段落]\nfirst\n\n---\n\n[当前段落]\nsecond, revised');
  });
});
