import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as toast from '../../core/ui/toast';
import { deferred } from '../testing/fakeRpc';
import type { Attachment, Template } from '../types';
import { useViewMode } from './useViewMode';

const template = { id: 'novel', attachments: [{ type: 'outline', name: 'Outline' }] } as unknown as Template;

afterEach(() => vi.restoreAllMocks());

describe('switching views', () => {
  it.each([
    ['a paragraph', (v: ReturnType<typeof useViewMode>) => v.switchToParagraph('c1', 'p1'), { selection: { chapterId: 'c1', paragraphId: 'p1' } }],
    ['the full text', (v: ReturnType<typeof useViewMode>) => v.switchToFullText(), { viewingFullText: true }],
    ['a chapter', (v: ReturnType<typeof useViewMode>) => v.switchToChapter('c1'), { viewingChapterId: 'c1' }],
  ] as const)('an attachment still loading when the writer chose %s is not shown: the later click wins', async (_name, later, expected) => {
    const ensured = deferred<Attachment>();
    const { result } = renderHook(() => useViewMode({ docId: 'd1', template, ensureAttachment: () => ensured.promise }));
    let opening!: Promise<void>;
    act(() => {
      opening = result.current.switchToAttachment('outline');
    });
    act(() => void later(result.current));
    await act(async () => {
      ensured.resolve({ type: 'outline', currentDraftId: '' } as Attachment);
      await opening;
    });
    expect(result.current).toMatchObject({ editingAttachmentId: null, ...expected });
  });

  it('a failure of an attachment the writer has left behind says nothing', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const errorToast = vi.spyOn(toast, 'showErrorToast');
    const ensured = deferred<Attachment>();
    const { result } = renderHook(() => useViewMode({ docId: 'd1', template, ensureAttachment: () => ensured.promise }));
    let opening!: Promise<void>;
    act(() => {
      opening = result.current.switchToAttachment('outline');
    });
    act(() => result.current.switchToFullText());
    await act(async () => {
      ensured.reject(new Error('gone'));
      await opening;
    });
    expect(errorToast).not.toHaveBeenCalled();
    expect(result.current.viewingFullText).toBe(true);
  });

  it('an attachment that loads with no later click is shown', async () => {
    const { result } = renderHook(() =>
      useViewMode({ docId: 'd1', template, ensureAttachment: async () => ({ type: 'outline', currentDraftId: '' }) as Attachment }),
    );
    await act(() => result.current.switchToAttachment('outline'));
    expect(result.current.editingAttachmentId).toBe('outline');
  });
});
