import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import * as bridge from '../../core/desktop/bridge';
import * as router from '../../core/router';
import { useUnsavedGuard, type PendingTarget, type UnsavedGuardOptions } from './useUnsavedGuard';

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
    discard: vi.fn(),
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
    expect(options.discard).toHaveBeenCalled();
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

  it('cancel keeps the target until another replaces it; home starts the list afresh', async () => {
    const redirect = vi.spyOn(router, 'reLaunch').mockResolvedValue();
    const { options, hook } = setUp(true);
    act(() => void hook.result.current.handleSelectChapter('c'));
    act(() => hook.result.current.setShowUnsavedDialog(false));
    act(() => void hook.result.current.handleGoHome());
    await act(() => hook.result.current.handleUnsavedDiscard());
    expect(options.switchToChapter).not.toHaveBeenCalled();
    expect(redirect).toHaveBeenCalledWith({ url: '/pages/index/index' });
  });

  it.each([
    ['the paragraph being edited', (g: ReturnType<typeof useUnsavedGuard>) => g.handleSelectParagraph('c', 'p'), 'switchToParagraph'],
    ['the attachment being edited', (g: ReturnType<typeof useUnsavedGuard>) => g.handleSelectAttachment('outline'), 'switchToAttachment'],
  ] as const)('going to %s asks nothing and leaves the text alone', (_name, go, op) => {
    const { options, hook } = setUp(true);
    const shown = { ...options, isShown: (t: PendingTarget) => t.type === 'paragraph' || t.type === 'attachment' };
    hook.rerender(shown);
    act(() => void go(hook.result.current));
    expect(hook.result.current.showUnsavedDialog).toBe(false);
    expect(options[op]).not.toHaveBeenCalled();
    expect(options.discard).not.toHaveBeenCalled();
  });

  it('a move back in the browser history waits for the question, and goes on after Discard', async () => {
    const { options, hook } = setUp(true);
    const leave = vi.fn();
    act(() => void hook.result.current.handleLeave(leave));
    expect(leave).not.toHaveBeenCalled();
    expect(hook.result.current.showUnsavedDialog).toBe(true);
    await act(() => hook.result.current.handleUnsavedDiscard());
    expect(options.discard).toHaveBeenCalled();
    expect(leave).toHaveBeenCalledTimes(1);

    const clean = setUp(false);
    const leaveClean = vi.fn();
    act(() => void clean.hook.result.current.handleLeave(leaveClean));
    expect(leaveClean).toHaveBeenCalledTimes(1);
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

  describe('the shell asks to close the window', () => {
    const answers = () => vi.mocked(bridge.answerClose).mock.calls.map((c) => c[0]);
    const dirtyClose = (saveResult = true) => {
      vi.spyOn(bridge, 'answerClose').mockResolvedValue();
      const s = setUp(true, saveResult);
      act(() => void s.hook.result.current.handleCloseRequest());
      return s;
    };

    it('closes at once with nothing unsaved', () => {
      vi.spyOn(bridge, 'answerClose').mockResolvedValue();
      const { hook } = setUp(false);
      act(() => void hook.result.current.handleCloseRequest());
      expect(answers()).toEqual(['close']);
      expect(hook.result.current.showUnsavedDialog).toBe(false);
    });

    it.each([
      ['save & close stores the text, then closes', 'save', true, ['wait', 'close']],
      ['a failed save keeps the window and the dialog', 'save', false, ['wait']],
      ['discard closes', 'discard', true, ['wait', 'close']],
      ['cancel keeps the window', 'cancel', true, ['wait', 'stay']],
    ] as const)('%s', async (_name, choice, saveResult, expected) => {
      const { hook, options } = dirtyClose(saveResult);
      expect(hook.result.current).toMatchObject({ showUnsavedDialog: true, closing: true });
      const g = hook.result.current;
      await act(async () => {
        if (choice === 'save') await g.handleUnsavedSave();
        else if (choice === 'discard') await g.handleUnsavedDiscard();
        else g.handleUnsavedCancel();
      });
      expect(answers()).toEqual(expected);
      expect(options.doSave).toHaveBeenCalledTimes(choice === 'save' ? 1 : 0);
      expect(hook.result.current.showUnsavedDialog).toBe(choice === 'save' && !saveResult);
    });

    it('"不保存" answers the close only once the dropped text has reached the service', async () => {
      const { hook, options } = dirtyClose();
      let dropped!: () => void;
      hook.rerender({ ...options, snapshotsSettled: () => new Promise<void>((resolve) => (dropped = resolve)) });
      let discarding!: Promise<unknown>;
      act(() => {
        discarding = hook.result.current.handleUnsavedDiscard();
      });
      await act(async () => {});
      expect(answers()).toEqual(['wait']);
      await act(async () => {
        dropped();
        await discarding;
      });
      expect(answers()).toEqual(['wait', 'close']);
    });

    it('another navigation while the close waits tells the shell the window stays', () => {
      const { hook } = dirtyClose();
      act(() => void hook.result.current.handleSelectChapter('c'));
      expect(answers()).toEqual(['wait', 'stay']);
      expect(hook.result.current.closing).toBe(false);
    });
  });
});
