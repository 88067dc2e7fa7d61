import { clearDraftSnapshot, getDraftSnapshot, saveDraftSnapshot } from './snapshots';

export const SNAPSHOT_DELAY_MS = 500;

interface Pending {
  docId: string;
  key: string;
  text: string;
}

/**
 * Writes the snapshot of typed text once typing pauses, and at once on `flush`. A failing write
 * (storage full) is reported once until a write succeeds again.
 */
export function createSnapshotWriter(onWriteFailed: () => void, delayMs = SNAPSHOT_DELAY_MS) {
  let pending: Pending | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let failing = false;

  const stopTimer = () => {
    if (timer) clearTimeout(timer);
    timer = null;
  };
  const flush = () => {
    stopTimer();
    const snap = pending;
    pending = null;
    if (!snap || !snap.docId) return;
    const ok = saveDraftSnapshot(snap.docId, snap.key, snap.text);
    if (!ok && !failing) onWriteFailed();
    failing = !ok;
  };

  return {
    schedule(docId: string, key: string, text: string) {
      if (pending && (pending.docId !== docId || pending.key !== key)) flush();
      pending = { docId, key, text };
      stopTimer();
      timer = setTimeout(flush, delayMs);
    },
    flush,
    /**
     * After a successful save of `savedText`: when the editor holds exactly that text, its
     * snapshots (pending and stored) are spent. Newer text typed meanwhile keeps its snapshot.
     */
    settle(docId: string, key: string, savedText: string, clean: boolean) {
      const samePending = pending?.docId === docId && pending.key === key;
      if (samePending && (clean || pending!.text === savedText)) {
        stopTimer();
        pending = null;
      }
      if (samePending && pending) return;
      const stored = getDraftSnapshot(docId, key);
      if (stored && (clean || stored.content === savedText)) clearDraftSnapshot(docId, key);
    },
  };
}

export type SnapshotWriter = ReturnType<typeof createSnapshotWriter>;
