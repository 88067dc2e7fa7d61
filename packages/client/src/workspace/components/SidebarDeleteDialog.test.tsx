import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { getToast } from '../../core/ui/toast';
import { useChapterStore } from '../stores/chapterStore';
import { fakeRpc } from '../testing/fakeRpc';
import { resetWorkspaceStores } from '../testing/resetStores';
import { SidebarDeleteDialog } from './SidebarDeleteDialog';

afterEach(() => {
  vi.restoreAllMocks();
  resetWorkspaceStores();
});

describe('deleting from the outline', () => {
  it.each([
    ['a deletion that succeeds closes the dialog', () => ({}), 1, null],
    [
      'a refused deletion keeps the dialog and says why',
      () => {
        throw new Error('章节不存在或已被删除');
      },
      0,
      '章节不存在或已被删除',
    ],
  ])('%s', async (_name, reply, closes, toast) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const rpc = fakeRpc({ 'chapters.delete': reply });
    useChapterStore.setState({ docId: 'd1', chapters: [{ id: 'c1', title: '第一章' }] });
    const onClose = vi.fn();
    render(<SidebarDeleteDialog docId="d1" target={{ kind: 'chapter', chapterId: 'c1', name: '第一章' }} onClose={onClose} />);
    expect(screen.getByText('确定删除章节「第一章」及其所有段落吗？此操作不可恢复。')).toBeTruthy();

    fireEvent.click(screen.getAllByRole('button', { name: '删除' }).at(-1)!);
    await waitFor(() => expect(rpc.count('chapters.delete')).toBe(1));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(closes));
    if (toast) await waitFor(() => expect(getToast()?.message).toBe(toast));
    expect(useChapterStore.getState().chapters.length).toBe(1 - closes);
  });
});
