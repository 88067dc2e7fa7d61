import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { t } from '../../core/i18n';
import { isNetworkError } from '../../core/rpc';
import { markOpening } from '../../core/timingMarks';
import { showErrorToast, showToast } from '../../core/ui/toast';
import { loadSnapshotsOf } from '../session/articleLoader';
import { baseMoved, editorTextReducer, initialEditorText, type EditorTextEvent } from '../session/editorText';
import { openingText } from '../session/openingText';
import { createSnapshotWriter } from '../session/snapshotWriter';
import { getDraftSnapshot, useSnapshotReading } from '../session/snapshots';
import { attachmentTarget, paragraphTarget, type TargetAdapter } from '../session/targetAdapters';
import { versionActions } from '../session/versionActions';
import { useMatchMarkStore } from '../search/matchMarkStore';
import { isLockedForReplace, useReplaceLock } from '../search/replaceLock';
import { useTargetVersions } from './useTargetVersions';
import type { ParagraphSelection } from './useViewMode';

export interface EditorTextOptions {
  docId: string;
  selection: ParagraphSelection | null;
  editingAttachmentId: string | null;
}

/**
 * The text of the edited paragraph or attachment: what the box shows, typing, snapshots of
 * unsaved text, saving (one save at a time) and the version actions.
 */
export function useEditorText({ docId, selection, editingAttachmentId }: EditorTextOptions) {
  const [state, setState] = useState(initialEditorText);
  // The machine's state as of the last event, for callbacks that run before the next render.
  const now = useRef(state);
  const send = useCallback((event: EditorTextEvent) => {
    now.current = editorTextReducer(now.current, event);
    setState(now.current);
  }, []);

  const chapterId = selection?.chapterId;
  const paragraphId = selection?.paragraphId;
  const target: TargetAdapter | null = useMemo(() => {
    if (editingAttachmentId) return attachmentTarget(editingAttachmentId);
    if (chapterId && paragraphId) return paragraphTarget(chapterId, paragraphId);
    return null;
  }, [editingAttachmentId, chapterId, paragraphId]);
  const versions = useTargetVersions(selection, editingAttachmentId);
  const fullTarget = `${docId}\n${target?.key ?? ''}`;

  const latest = useRef({ docId, target });
  latest.current = { docId, target };
  // The article's unsaved text must be read before any of its targets opens for typing.
  const snapshots = useSnapshotReading((s) => s[docId]);
  const ready = versions.held && snapshots === 'read';

  // A snapshot the service refused (not one it could not be reached for) may have been typed on
  // a version another window replaced since: the target's record and versions are fetched
  // afresh, and a text whose version moved is shown as such.
  const writer = useMemo(
    () =>
      createSnapshotWriter(({ docId: id, key, err, first }) => {
        if (first) showErrorToast(t('editor.snapshotFailed'));
        const { docId: shownDoc, target: tgt } = latest.current;
        if (isNetworkError(err) || !tgt || id !== shownDoc || key !== tgt.key) return;
        tgt.refresh(id).catch((failure) => console.error('[snapshots] the refused target could not be fetched again', failure));
      }),
    [],
  );
  useEffect(() => {
    const flushOnExit = () => writer.flushOnExit();
    window.addEventListener('pagehide', flushOnExit);
    window.addEventListener('beforeunload', flushOnExit);
    return () => {
      window.removeEventListener('pagehide', flushOnExit);
      window.removeEventListener('beforeunload', flushOnExit);
      writer.flush();
    };
  }, [writer]);

  // Before paint, so a newly opened target never shows the previous target's text.
  const opened = useRef(false);
  const shownTarget = useRef<string | null>(null);
  const base = versions.current?.content ?? '';
  const baseId = versions.current?.id ?? '';
  useLayoutEffect(() => {
    if (fullTarget !== shownTarget.current) {
      writer.flush();
      shownTarget.current = fullTarget;
      opened.current = false;
      send({ type: 'targetChanged', target: fullTarget, loading: target !== null && !ready });
    }
    if (target && snapshots === 'failed') send({ type: 'loadFailed', target: fullTarget, failure: 'snapshots' });
    if (!target || !ready) return;
    if (!opened.current) {
      opened.current = true;
      markOpening('editor:text-placed');
      const choice = openingText(base, versions.current, versions.versions, getDraftSnapshot(docId, target.key));
      if (choice.kind === 'restore') {
        send({ type: 'loaded', target: fullTarget, base, baseId, restored: { text: choice.text, typedOn: choice.typedOn } });
        showToast(t('editor.draftRestored'));
        return;
      }
      if (choice.dropSnapshot) writer.discard(docId, target.key);
    }
    send({ type: 'loaded', target: fullTarget, base, baseId });
    // The text follows the target and its current version; `target` follows `fullTarget`.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [fullTarget, ready, snapshots, baseId, base]);

  // A replace across the manuscript that changes this target holds typing until it has ended.
  const replacing = useReplaceLock((s) => isLockedForReplace(s.lock, docId, target?.key));
  useLayoutEffect(() => {
    send({ type: replacing ? 'replaceStarted' : 'replaceEnded', target: fullTarget });
  }, [send, replacing, fullTarget]);

  // Fetches the target's versions; a failure shuts the box of a target still waiting for its
  // text, and a retry asks again.
  const fetchVersions = useCallback(
    (begunOn: string) => {
      const { docId: id, target: tgt } = latest.current;
      if (!id || !tgt) return;
      tgt.reload(id).catch(() => {
        if (now.current.target !== begunOn) return;
        send({ type: 'loadFailed', target: begunOn, failure: 'versions' });
        showErrorToast(t('error.loadFailed'));
      });
    },
    [send],
  );

  // The selected paragraph's versions are asked for again on every selection; an attachment's
  // only when they are not held (its first page comes with the article).
  useEffect(() => {
    if (!docId || !target) return;
    if (target.kind === 'paragraph' || !target.read().held) fetchVersions(fullTarget);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [fullTarget]);

  const retryLoad = useCallback(() => {
    const { target: begunOn, failure } = now.current;
    if (!failure) return;
    send({ type: 'retried', target: begunOn });
    if (failure === 'snapshots') void loadSnapshotsOf(latest.current.docId);
    else fetchVersions(begunOn);
  }, [send, fetchVersions]);

  const handleChange = useCallback(
    (text: string) => {
      send({ type: 'typed', text });
      // The machine refuses typing while the box may not change (a replace running there).
      if (now.current.content !== text) return;
      // A search hit waiting to be marked would move the caret away from the writer's typing.
      useMatchMarkStore.getState().clear();
      // The snapshot names the version the text was typed on, also after another one became current.
      const { docId: id, target: tgt } = latest.current;
      if (tgt) writer.schedule(id, tgt.key, text, now.current.typedOn);
    },
    [send, writer],
  );

  const inFlight = useRef<{ target: string; text: string; run: Promise<boolean> } | null>(null);
  const doSave = useCallback(async function save(): Promise<boolean> {
    const pending = inFlight.current;
    if (pending) {
      // The same text of the same target (Save then Review, a double click) shares the running
      // save; anything else waits for it, then stores what the editor holds now.
      if (pending.target === now.current.target && pending.text === now.current.content) return pending.run;
      await pending.run;
      return save();
    }
    const { docId: id, target: tgt } = latest.current;
    const before = now.current;
    if (!id || !tgt || !before.dirty) return false;
    // Text whose version moved under it (a replace, another window) is stored over that version
    // only once the writer chose to keep it.
    if (baseMoved(before)) {
      showErrorToast(t('editor.baseMovedSave'));
      return false;
    }
    const text = before.content;
    const savedOn = before.target;
    send({ type: 'saveStarted' });
    const run = (async () => {
      try {
        const version = await tgt.create(id, text);
        send({ type: 'saved', target: savedOn, text, versionId: version.id });
        const after = now.current;
        const same = after.target === savedOn;
        writer.settle(id, tgt.key, text, same && !after.dirty, same ? after.typedOn : version.id);
        return true;
      } catch (err) {
        console.error('[doSave] failed', err);
        send({ type: 'saveFailed' });
        showErrorToast(t('error.saveFailed'));
        return false;
      } finally {
        inFlight.current = null;
      }
    })();
    inFlight.current = { target: savedOn, text, run };
    return run;
  }, [send, writer]);

  /**
   * For leaving the text (a dialog's save, a review, a restore): waits for any running save, then
   * saves again while the editor holds unsaved text. True only once the newest text is stored.
   */
  const saveLatest = useCallback(async (): Promise<boolean> => {
    for (;;) {
      const pending = inFlight.current;
      if (pending) {
        await pending.run;
        continue;
      }
      if (!now.current.dirty) return true;
      if (!(await doSave())) return false;
    }
  }, [doSave]);

  /** The writer keeps their text over the version that moved under it: it is saved as the newest. */
  const keepMine = useCallback(async (): Promise<boolean> => {
    send({ type: 'mineKept' });
    return saveLatest();
  }, [send, saveLatest]);

  // "Don't save" really discards: the snapshot goes too and is not offered again.
  const discard = useCallback(() => {
    const { docId: id, target: tgt } = latest.current;
    if (tgt) writer.discard(id, tgt.key);
    send({ type: 'discarded' });
  }, [send, writer]);
  const snapshotsSettled = useCallback(() => writer.settled(), [writer]);
  const flushSnapshot = useCallback(() => writer.flush(), [writer]);

  const actions = useMemo(
    () => versionActions(() => ({ ...latest.current, state: () => now.current, send })),
    [send],
  );

  return {
    content: state.content,
    dirty: state.dirty,
    saving: state.saving,
    contentLoading: state.loading,
    loadFailed: state.failure !== null,
    /** What could not be read while the box waited for it. */
    loadFailure: state.failure,
    /** A replace across the manuscript is changing the shown text: the box takes no typing. */
    replacing: state.replacing,
    /** The unsaved text's version is no longer current: Save waits for `keepMine` or a discard. */
    baseMoved: baseMoved(state),
    /** The target key of the text in the box (it changes with the text, not before it). */
    textKey: state.target.slice(state.target.indexOf('\n') + 1),
    versions,
    handleChange,
    doSave,
    saveLatest,
    keepMine,
    retryLoad,
    discard,
    flushSnapshot,
    snapshotsSettled,
    handleDraftSelect: actions.select,
    handleDraftDelete: actions.remove,
    handleDraftsDelete: actions.removeMany,
    handleDraftsExpand: actions.expand,
  };
}

export type EditorText = ReturnType<typeof useEditorText>;
