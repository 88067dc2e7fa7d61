import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useEditorStatusStore } from '../core/editorStatus';
import { client } from '../core/rpc';
import { deferred } from '../core/test/deferred';
import { BackupsSection } from './BackupsSection';

const backup = { id: 'b1', time: '2026-12-16T08:00:00.000Z', size: 4096, articleCount: 2 };
const reload = vi.fn();
/** The service: a reply per action, which may be a promise or a refusal. */
let replies: Record<string, () => unknown>;
let restores = 0;

beforeEach(() => {
  restores = 0;
  replies = { 'backups.list': () => [backup], 'backups.restore': () => null };
  vi.spyOn(client, 'rpc').mockImplementation((async (action: string) => {
    if (action === 'backups.restore') restores += 1;
    return replies[action]();
  }) as typeof client.rpc);
  vi.stubGlobal('location', { ...window.location, reload });
  reload.mockClear();
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  useEditorStatusStore.getState().reset();
});

/** The editor holds unsaved text; its save answers `saved`. */
function unsavedEditor(saved: boolean | Promise<boolean>) {
  const editor = { doSave: vi.fn(() => Promise.resolve(saved)), discard: vi.fn() };
  useEditorStatusStore.getState().syncEditorState(true, false, editor.doSave, editor.discard);
  return editor;
}
const click = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
async function askRestore() {
  render(<BackupsSection />);
  await screen.findByText('2 篇文章', { exact: false });
  click('恢复');
}

describe('restoring a backup over unsaved editor text', () => {
  it('asks first; "保存并恢复" stores the text, then restores and reloads', async () => {
    const editor = unsavedEditor(true);
    await askRestore();
    expect(screen.getByText('编辑器里还有未保存的文字', { exact: false })).toBeTruthy();
    await act(async () => click('保存并恢复'));
    await waitFor(() => expect(reload).toHaveBeenCalled());
    expect(editor.doSave).toHaveBeenCalled();
    expect(restores).toBe(1);
    expect(editor.discard).not.toHaveBeenCalled();
  });

  it('a failed save restores nothing and keeps the question open with the reason', async () => {
    unsavedEditor(false);
    await askRestore();
    await act(async () => click('保存并恢复'));
    expect(restores).toBe(0);
    expect(screen.getByText('未保存的文字没能保存，备份没有恢复')).toBeTruthy();
    expect(screen.getByRole('button', { name: '保存并恢复' })).toHaveProperty('disabled', false);
  });

  it('"不保存并恢复" drops the text only once the restore succeeded', async () => {
    const editor = unsavedEditor(true);
    const reply = deferred<unknown>();
    replies['backups.restore'] = () => reply.promise;
    await askRestore();
    await act(async () => click('不保存并恢复'));
    expect(editor.discard).not.toHaveBeenCalled();
    await act(async () => reply.resolve(null));
    await waitFor(() => expect(reload).toHaveBeenCalled());
    expect(editor.discard).toHaveBeenCalled();
    expect(editor.doSave).not.toHaveBeenCalled();
  });

  it('a failed restore keeps the unsaved text', async () => {
    const editor = unsavedEditor(true);
    replies['backups.restore'] = () => Promise.reject(new Error('备份文件已损坏'));
    await askRestore();
    await act(async () => click('不保存并恢复'));
    expect(screen.getByText('备份文件已损坏')).toBeTruthy();
    expect(editor.discard).not.toHaveBeenCalled();
  });

  it('a restore with nothing unsaved is never left "restoring" when the page stays', async () => {
    await askRestore();
    expect(screen.queryByText('编辑器里还有未保存的文字', { exact: false })).toBeNull();
    const confirm = screen.getAllByRole('button', { name: '恢复' }).find((b) => b.closest('[role=dialog]'))!;
    await act(async () => fireEvent.click(confirm));
    await waitFor(() => expect(reload).toHaveBeenCalled());
    expect(screen.queryByText('恢复中...')).toBeNull();
    expect(screen.getByText('已恢复，正在重新加载页面…')).toBeTruthy();
    click('重新加载');
    expect(reload).toHaveBeenCalledTimes(2);
  });
});
