// The shell asks before it closes the window: it dispatches "quillora:before-close" and waits
// up to 3 s for an answer through the bridge: "close" (close now), "wait" (a dialog is up; the
// shell stops its timer) or "stay" (the user cancelled). A page with text to protect (the
// editor) registers a handler; everywhere else the answer is "close" at once.
import { answerClose, setUnsaved, type CloseAnswer } from './bridge';

export const BEFORE_CLOSE_EVENT = 'quillora:before-close';

type CloseHandler = () => void;
let handler: CloseHandler | null = null;

/** Sends the answer; a failing bridge is logged, since the shell's timer closes the window anyway. */
export function sendCloseAnswer(action: CloseAnswer): void {
  answerClose(action).catch((err) => console.error('[closeRequest] answer failed', err));
}

/** The handler must answer through `sendCloseAnswer`. Returns the unregistering function. */
export function setCloseHandler(next: CloseHandler): () => void {
  handler = next;
  return () => {
    if (handler === next) handler = null;
  };
}

function onBeforeClose(): void {
  if (handler) handler();
  else sendCloseAnswer('close');
}

export function installCloseListener(): () => void {
  window.addEventListener(BEFORE_CLOSE_EVENT, onBeforeClose);
  return () => window.removeEventListener(BEFORE_CLOSE_EVENT, onBeforeClose);
}

// What the shell was last told; a new page starts clean, as the shell assumes.
let reportedUnsaved = false;

/**
 * Keeps the shell told whether unsaved text exists, so that a shutdown or an installer can
 * go ahead at once when nothing would be lost, and waits for the page when something would.
 * Only changes are sent.
 */
export function reportUnsaved(unsaved: boolean): void {
  if (unsaved === reportedUnsaved) return;
  reportedUnsaved = unsaved;
  setUnsaved(unsaved).catch((err) => {
    // The next change tries again.
    reportedUnsaved = !unsaved;
    console.error('[closeRequest] unsaved report failed', err);
  });
}

export function resetUnsavedReportForTest(): void {
  reportedUnsaved = false;
}
