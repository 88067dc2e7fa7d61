import { useLanguageStore } from '../../core/i18n';
import { clearDraftSnapshot, getDraftSnapshot, saveDraftSnapshot, saveDraftSnapshotOnExit } from './snapshots';

export const SNAPSHOT_DELAY_MS = 500;

interface Typed {
  docId: string;
  key: string;
  text: string;
  baseVersionId: string;
}

type Step = { kind: 'put'; text: string; baseVersionId: string } | { kind: 'drop' };

/** One target's requests: at most one on its way, and only the newest wish waiting behind it. */
interface Lane {
  busy: boolean;
  next: Step | null;
}

/**
 * Told of each failed write; `first` is set for the first failure after a success, so that a
 * failing service is reported once, not on every write.
 */
export type WriteFailed = (failure: { docId: string; key: string; err: unknown; first: boolean }) => void;

/**
 * Writes the snapshot of typed text once typing pauses, and at once on `flush`. Per target,
 * writes never overlap and later ones replace waiting ones, so the service ends with the newest
 * text.
 */
export function createSnapshotWriter(onWriteFailed: WriteFailed, delayMs = SNAPSHOT_DELAY_MS) {
  let pending: Typed | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let failing = false;
  const lanes = new Map<string, Lane>();
  let waiters: (() => void)[] = [];
  const idle = () => [...lanes.values()].every((lane) => !lane.busy && !lane.next);
  const wake = () => {
    if (!idle()) return;
    const woken = waiters;
    waiters = [];
    for (const resolve of woken) resolve();
  };

  const laneOf = (docId: string, key: string) => {
    const id = `${docId}\n${key}`;
    let lane = lanes.get(id);
    if (!lane) lanes.set(id, (lane = { busy: false, next: null }));
    return lane;
  };

  const pump = (docId: string, key: string, lane: Lane) => {
    if (lane.busy || !lane.next) return;
    const step = lane.next;
    lane.next = null;
    lane.busy = true;
    const run =
      step.kind === 'put'
        ? saveDraftSnapshot(docId, key, step.text, step.baseVersionId).then(
            () => {
              failing = false;
            },
            (err) => {
              console.error('[snapshots] write failed', err);
              onWriteFailed({ docId, key, err, first: !failing });
              failing = true;
            },
          )
        : clearDraftSnapshot(docId, key).catch((err) => console.error('[snapshots] drop failed', err));
    void run.finally(() => {
      lane.busy = false;
      pump(docId, key, lane);
      wake();
    });
  };

  const enqueue = (docId: string, key: string, step: Step) => {
    const lane = laneOf(docId, key);
    lane.next = step;
    pump(docId, key, lane);
  };

  const stopTimer = () => {
    if (timer) clearTimeout(timer);
    timer = null;
  };
  const flush = () => {
    stopTimer();
    const typed = pending;
    pending = null;
    if (!typed || !typed.docId) return;
    enqueue(typed.docId, typed.key, { kind: 'put', text: typed.text, baseVersionId: typed.baseVersionId });
  };

  return {
    schedule(docId: string, key: string, text: string, baseVersionId: string) {
      if (pending && (pending.docId !== docId || pending.key !== key)) flush();
      pending = { docId, key, text, baseVersionId };
      stopTimer();
      timer = setTimeout(flush, delayMs);
    },
    flush,
    /** The page is going away: what is typed or waiting leaves now, in requests that outlive it. */
    flushOnExit() {
      stopTimer();
      const language = useLanguageStore.getState().language;
      if (pending?.docId) saveDraftSnapshotOnExit(pending.docId, pending.key, pending.text, pending.baseVersionId, language);
      pending = null;
      for (const [id, lane] of lanes) {
        const step = lane.next;
        if (step?.kind !== 'put') continue;
        lane.next = null;
        const [docId, key] = id.split('\n');
        saveDraftSnapshotOnExit(docId, key, step.text, step.baseVersionId, language);
      }
    },
    /**
     * After a successful save of `savedText`: when the editor holds exactly that text, its
     * snapshots (waiting and stored) are spent. Newer text typed meanwhile keeps its snapshot,
     * now on `typedOn`, the version the save made (the service takes none on an older one).
     */
    settle(docId: string, key: string, savedText: string, clean: boolean, typedOn: string) {
      const samePending = pending?.docId === docId && pending.key === key;
      if (samePending && (clean || pending!.text === savedText)) {
        stopTimer();
        pending = null;
      }
      const waiting = lanes.get(`${docId}\n${key}`)?.next;
      if (waiting?.kind === 'put' && waiting.text !== savedText) waiting.baseVersionId = typedOn;
      if (samePending && pending) {
        pending.baseVersionId = typedOn;
        return;
      }
      const stored = getDraftSnapshot(docId, key);
      if (stored && (clean || stored.content === savedText)) enqueue(docId, key, { kind: 'drop' });
    },
    /** The writer chose not to keep the text: it is not offered again. */
    discard(docId: string, key: string) {
      if (pending?.docId === docId && pending.key === key) {
        stopTimer();
        pending = null;
      }
      enqueue(docId, key, { kind: 'drop' });
    },
    /**
     * Resolves once every write and drop on its way has been answered (a failed one too), for a
     * window about to close: closing would cut them off. Text still waiting for its pause is not
     * sent by this; `flush` does that.
     */
    settled(): Promise<void> {
      return idle() ? Promise.resolve() : new Promise((resolve) => waiters.push(resolve));
    },
  };
}

export type SnapshotWriter = ReturnType<typeof createSnapshotWriter>;
