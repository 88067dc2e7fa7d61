import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import * as router from '../../core/router';
import { useUnsavedGuard, type UnsavedGuardOptions } from './useUnsavedGuard';

const version = { id: 'v1', content: 'x', timeCreated: 't' };

function setUp(dirty: boolean, saveResult = true) {
  const options: UnsavedGuardOptions = {
    dirty,
    doSave: vi.fn(async () => saveResult),
    switchToParagraph: vi.fn(),
    switchToChapter: vi.fn(),
    switchToAttachment: vi.fn(),
    switchToFullText: vi.fn(),
    selectDraft: vi.fn(),
    deleteDraft: vi.fn(async () => {}),
    deleteDrafts: vi.fn(async () => {}),
    setDirty: vi.fn(),
  };
  const hook = renderHook((o: UnsavedGuardOptions) => useUnsavedGuard(o), { initialProps: options });
  return { options, hook };
}

// Each guarded action, the operation it leads to and the arguments it gets.
const cases = [
  ['paragraph', (g: ReturnType<typeof useUnsavedGuard>) => g.handleSelectParagraph('c', 'p'), 'switchToParagraph', ['c', 'p']],
  ['chapter', (g: ReturnType<typeof useUnsavedGuard>) => g.handleSelectChapter('c'), 'switchToChapter', ['c']],
  ['attachment', (g: ReturnType<typeof useUnsavedGuard>) => g.handleSelectAttachment('outline'), 'switchToAttachment', ['outline']],
  ['full text', (g: ReturnType<typeof useUnsavedGuard>) => g.handleSelectFullText(), 'switchToFullText', []],
  ['version', (g: ReturnType<typeof useUnsavedGuard>) => g.handleSelectDraft(version), 'selectDraft', [version]],
  ['version deletion', (g: ReturnType<typeof useUnsavedGuard>) => g.handleDeleteDraft('v1'), 'deleteDraft', ['v1']],
  ['deletion of several', (g: ReturnType<typeof useUnsavedGuard>) => g.handleDeleteDrafts(['a', 'b']), 'deleteDrafts', [['a', 'b']]],
] as const;

describe('unsaved guard', () => {
  it.each(cases)('%s: done at once while nothing is unsaved', (_name, act_, op, args) => {
    const { options, hook } = setUp(false);
    act(() => void act_(hook.result.current));
    expect(options[op]).toHaveBeenCalledWith(...args);
    expect(hook.result.current.showUnsavedDialog).toBe(false);
  });

  it.each(cases)('%s: asked first, then done on discard', async (_name, act_, op, args) => {
    const { options, hook } = setUp(true);
    act(() => void act_(hook.result.current));
    expect(options[op]).not.toHaveBeenCalled();
    expect(hook.result.current.showUnsavedDialog).toBe(true);
    await act(() => hook.result.current.handleUnsavedDiscard());
    expect(options.setDirty).toHaveBeenCalledWith(false);
    expect(options[op]).toHaveBeenCalledWith(...args);
    expect(hook.result.current.showUnsavedDialog).toBe(false);
  });

  it('save & switch proceeds only after a successful save', async () => {
    const failing = setUp(true, false);
    act(() => void failing.hook.result.current.handleSelectChapter('c'));
    await act(() => failing.hook.result.current.handleUnsavedSave());
    expect(failing.options.switchToChapter).not.toHaveBeenCalled();
    expect(failing.hook.result.current.showUnsavedDialog).toBe(true);

    const ok = setUp(true, true);
    act(() => void ok.hook.result.current.handleSelectChapter('c'));
    await act(() => ok.hook.result.current.handleUnsavedSave());
    expect(ok.options.doSave).toHaveBeenCalled();
    expect(ok.options.switchToChapter).toHaveBeenCalledWith('c');
  });

  it('cancel keeps the target until another replaces it; home redirects to the list', async () => {
    const redirect = vi.spyOn(router, 'redirectTo').mockResolvedValue();
    const { options, hook } = setUp(true);
    act(() => void hook.result.current.handleSelectChapter('c'));
    act(() => hook.result.current.setShowUnsavedDialog(false));
    act(() => void hook.result.current.handleGoHome());
    await act(() => hook.result.current.handleUnsavedDiscard());
    expect(options.switchToChapter).not.toHaveBeenCalled();
    expect(redirect).toHaveBeenCalledWith({ url: '/pages/index/index' });
  });

  it('asks the web view to confirm leaving only while text is unsaved', () => {
    const { hook, options } = setUp(true);
    const unsaved = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(unsaved);
    expect(unsaved.defaultPrevented).toBe(true);
    hook.rerender({ ...options, dirty: false });
    const saved = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(saved);
    expect(saved.defaultPrevented).toBe(false);
  });
});
