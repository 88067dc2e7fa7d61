import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  BEFORE_CLOSE_EVENT,
  installCloseListener,
  reportUnsaved,
  resetUnsavedReportForTest,
  setCloseHandler,
} from './closeRequest';

// The shell side of the bridge, faked: it records what the page answers.
const invoke = vi.fn(async () => null);
let uninstall: () => void;
beforeEach(() => {
  window.__QUILLORA_BRIDGE__ = { invoke };
  uninstall = installCloseListener();
});
afterEach(() => {
  uninstall();
  delete window.__QUILLORA_BRIDGE__;
  invoke.mockClear();
});

const askToClose = () => window.dispatchEvent(new CustomEvent(BEFORE_CLOSE_EVENT));

describe('the close request from the shell', () => {
  it('is answered "close" at once where no page protects text', () => {
    askToClose();
    expect(invoke).toHaveBeenCalledWith('window.answerClose', { action: 'close' });
  });

  it('goes to the registered page, and back to the default once it unregisters', () => {
    const handler = vi.fn();
    const unregister = setCloseHandler(handler);
    askToClose();
    expect(handler).toHaveBeenCalledTimes(1);
    expect(invoke).not.toHaveBeenCalled();
    unregister();
    askToClose();
    expect(invoke).toHaveBeenCalledWith('window.answerClose', { action: 'close' });
  });

  it('an older page unregistering late does not remove the newer handler', () => {
    const older = setCloseHandler(vi.fn());
    const newer = vi.fn();
    setCloseHandler(newer);
    older();
    askToClose();
    expect(newer).toHaveBeenCalled();
  });
});

describe('the unsaved-text report to the shell', () => {
  beforeEach(() => resetUnsavedReportForTest());

  it('sends only changes, starting from clean', () => {
    for (const unsaved of [false, true, true, false, false, true]) reportUnsaved(unsaved);
    expect(invoke.mock.calls).toEqual([
      ['window.setUnsaved', { unsaved: true }],
      ['window.setUnsaved', { unsaved: false }],
      ['window.setUnsaved', { unsaved: true }],
    ]);
  });

  it('sends the same state again after a report failed', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    invoke.mockRejectedValueOnce(new Error('bridge gone'));
    reportUnsaved(true);
    await vi.waitFor(() => expect(error).toHaveBeenCalled());
    reportUnsaved(true);
    expect(invoke).toHaveBeenCalledTimes(2);
    error.mockRestore();
  });

  it('is skipped in a plain browser', () => {
    delete window.__QUILLORA_BRIDGE__;
    reportUnsaved(true);
    expect(invoke).not.toHaveBeenCalled();
  });
});
