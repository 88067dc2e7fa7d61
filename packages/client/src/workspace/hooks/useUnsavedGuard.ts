import { useCallback, useEffect, useRef, useState } from 'react';
import { sendCloseAnswer } from '../../core/desktop/closeRequest';
import { reLaunch } from '../../core/router';
import type { Version } from '../types';

export type PendingTarget =
  | { type: 'paragraph'; chapterId: string; paragraphId: string }
  | { type: 'chapter'; chapterId: string }
  | { type: 'attachment'; attachmentType: string }
  | { type: 'fulltext' }
  | { type: 'draft'; draft: Version }
  | { type: 'draftDelete'; draftId: string }
  | { type: 'draftDeleteMany'; draftIds: string[] }
  | { type: 'home' }
  /** The shell asked to close the window. */
  | { type: 'close' }
  /** The browser's history moved away from the page (Back, a mouse's back button). */
  | { type: 'leave'; leave: () => void };

export interface UnsavedGuardOptions {
  dirty: boolean;
  doSave: () => Promise<boolean>;
  switchToParagraph: (chapterId: string, paragraphId: string) => void;
  switchToChapter: (chapterId: string) => void;
  switchToAttachment: (type: string) => Promise<void> | void;
  switchToFullText: () => void;
  selectDraft: (version: Version) => Promise<void> | void;
  deleteDraft: (versionId: string) => Promise<void>;
  deleteDrafts: (versionIds: string[]) => Promise<void>;
  /** Drops the unsaved text: the box goes back to the stored text of the current version. */
  discard: () => void;
  /** Resolves once the snapshot writes and drops on their way have been answered. */
  snapshotsSettled?: () => Promise<void>;
  /** The target is the paragraph or attachment being edited: going there leaves nothing. */
  isShown?: (target: PendingTarget) => boolean;
}

export const HOME_URL = '/pages/index/index';

/** Stands between the user's navigation and unsaved text: a dirty editor asks first. */
export function useUnsavedGuard(options: UnsavedGuardOptions) {
  const [showUnsavedDialog, setShowUnsavedDialog] = useState(false);
  const [closing, setClosing] = useState(false);
  const pendingTarget = useRef<PendingTarget | null>(null);
  const latest = useRef(options);
  latest.current = options;

  const perform = useCallback((target: PendingTarget): unknown => {
    const o = latest.current;
    switch (target.type) {
      case 'paragraph':
        return o.switchToParagraph(target.chapterId, target.paragraphId);
      case 'chapter':
        return o.switchToChapter(target.chapterId);
      case 'attachment':
        return o.switchToAttachment(target.attachmentType);
      case 'fulltext':
        return o.switchToFullText();
      case 'draft':
        return o.selectDraft(target.draft);
      case 'draftDelete':
        return o.deleteDraft(target.draftId);
      case 'draftDeleteMany':
        return o.deleteDrafts(target.draftIds);
      case 'home':
        // The list page is started afresh, not stacked under the editor once more.
        return reLaunch({ url: HOME_URL });
      case 'close':
        return sendCloseAnswer('close');
      case 'leave':
        return target.leave();
    }
  }, []);

  const setPendingTarget = useCallback((target: PendingTarget | null) => {
    pendingTarget.current = target;
  }, []);

  /** Performs the target now, or records it and asks when the text is unsaved. */
  const guard = useCallback(
    (target: PendingTarget) => {
      if (latest.current.isShown?.(target)) return undefined;
      if (!latest.current.dirty) return perform(target);
      // A window close that was waiting for an answer is given up by any other choice.
      if (pendingTarget.current?.type === 'close' && target.type !== 'close') sendCloseAnswer('stay');
      pendingTarget.current = target;
      setClosing(target.type === 'close');
      if (target.type === 'close') sendCloseAnswer('wait');
      setShowUnsavedDialog(true);
      return undefined;
    },
    [perform],
  );

  const proceed = useCallback(() => {
    setShowUnsavedDialog(false);
    setClosing(false);
    const target = pendingTarget.current;
    pendingTarget.current = null;
    return target ? perform(target) : undefined;
  }, [perform]);

  /** Cancel: nothing happens, except that the shell hears the window stays. */
  const handleUnsavedCancel = useCallback(() => {
    setShowUnsavedDialog(false);
    if (pendingTarget.current?.type === 'close') {
      pendingTarget.current = null;
      setClosing(false);
      sendCloseAnswer('stay');
    }
  }, []);

  const handleUnsavedSave = useCallback(async () => {
    // `doSave` waits for a save already running and stores the newest text; only then does the
    // action go ahead. On failure the save has shown its message; the dialog stays with its
    // target. A second click while the save runs waits with it, and finds no target left.
    if (await latest.current.doSave()) await proceed();
  }, [proceed]);

  const handleUnsavedDiscard = useCallback(async () => {
    // The typed text and its snapshot go: it is not offered again. A window about to close
    // waits until the service has dropped the snapshot: closing would cut that request off.
    latest.current.discard();
    if (pendingTarget.current?.type === 'close') await latest.current.snapshotsSettled?.();
    await proceed();
  }, [proceed]);

  const { dirty } = options;
  useEffect(() => {
    if (!dirty) return;
    const onBeforeUnload = (e: BeforeUnloadEvent) => {
      e.preventDefault();
      e.returnValue = '';
    };
    window.addEventListener('beforeunload', onBeforeUnload);
    return () => window.removeEventListener('beforeunload', onBeforeUnload);
  }, [dirty]);

  return {
    showUnsavedDialog,
    setShowUnsavedDialog,
    /** The dialog asks about closing the window (its buttons say so). */
    closing,
    setPendingTarget,
    handleSelectParagraph: useCallback(
      (chapterId: string, paragraphId: string) => guard({ type: 'paragraph', chapterId, paragraphId }),
      [guard],
    ),
    handleSelectChapter: useCallback((chapterId: string) => guard({ type: 'chapter', chapterId }), [guard]),
    handleSelectAttachment: useCallback((attachmentType: string) => guard({ type: 'attachment', attachmentType }), [guard]),
    handleSelectFullText: useCallback(() => guard({ type: 'fulltext' }), [guard]),
    handleSelectDraft: useCallback((draft: Version) => guard({ type: 'draft', draft }), [guard]),
    handleDeleteDraft: useCallback((draftId: string) => guard({ type: 'draftDelete', draftId }), [guard]),
    handleDeleteDrafts: useCallback((draftIds: string[]) => guard({ type: 'draftDeleteMany', draftIds }), [guard]),
    handleGoHome: useCallback(() => guard({ type: 'home' }), [guard]),
    handleCloseRequest: useCallback(() => guard({ type: 'close' }), [guard]),
    handleLeave: useCallback((leave: () => void) => guard({ type: 'leave', leave }), [guard]),
    handleUnsavedCancel,
    handleUnsavedSave,
    handleUnsavedDiscard,
  };
}
