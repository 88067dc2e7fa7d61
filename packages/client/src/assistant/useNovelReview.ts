import { useCallback, useEffect, useReducer, useRef, useState } from 'react';
import { client } from '../core/rpc';
import { initialNovelState, novelReducer, type NovelPlan, type NovelUnit } from './novelReviewMachine';

export type FinalOutcome = { outcome: 'done' | 'failed' | 'stopped'; error: string };

export interface NovelReviewOptions {
  docId: string;
  /** Whether the full text is shown: only then is the article measured against the budget. */
  measuring: boolean;
  /** Streams the review of the whole book as a chat turn; resolves when it has ended. */
  runFinal: () => Promise<FinalOutcome>;
  /** Stops that stream. */
  stopFinal: () => void;
}

function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

/**
 * Whether a unit whose pass failed is no longer in the article as the service plans it now (its
 * chapter deleted, or cut into fewer parts): retrying it could never succeed. A plan that cannot
 * be had says nothing, and the failure stays one to retry.
 */
function unitGone(docId: string, unit: NovelUnit): Promise<boolean> {
  return client.rpc<NovelPlan>('novelReview.plan', { docId }).then(
    (plan) => !plan.units.some((u) => u.chapterId === unit.chapterId && u.part === unit.part),
    () => false,
  );
}

/**
 * Runs the whole-novel review's state machine against the service: the plan, the chapter
 * passes one after another, then the final streamed review. Each step runs once per state it
 * is started from, and a reply that comes after a stop is dropped by the machine.
 */
export function useNovelReview({ docId, measuring, runFinal, stopFinal }: NovelReviewOptions) {
  const [state, dispatch] = useReducer(novelReducer, initialNovelState);
  // Whether a full-text review would be cut, measured while the full text is shown.
  const [offer, setOffer] = useState<NovelPlan | null>(null);
  const pass = useRef<AbortController | null>(null);
  const latest = useRef({ docId, runFinal, stopFinal });
  latest.current = { docId, runFinal, stopFinal };

  const { phase, index } = state;
  useEffect(() => {
    if (!measuring || !docId || (phase !== 'idle' && phase !== 'done')) return;
    let live = true;
    client
      .rpc<NovelPlan>('novelReview.plan', { docId })
      .then((plan) => live && setOffer(plan))
      .catch((err) => console.error('[novelReview.plan]', err));
    return () => {
      live = false;
    };
  }, [docId, measuring, phase]);

  useEffect(() => {
    if (phase !== 'estimating') return;
    let live = true;
    client
      .rpc<NovelPlan>('novelReview.plan', { docId: latest.current.docId })
      .then((plan) => live && dispatch({ type: 'planned', plan }))
      .catch((err) => live && dispatch({ type: 'planFailed', error: messageOf(err) }));
    return () => {
      live = false;
    };
  }, [phase]);

  const plan = state.plan;
  useEffect(() => {
    if (phase !== 'reading' || !plan) return;
    const unit = plan.units[index];
    const controller = new AbortController();
    pass.current = controller;
    client
      .rpc('novelReview.readChapter', { docId: latest.current.docId, chapterId: unit.chapterId, part: unit.part }, false, {
        signal: controller.signal,
      })
      .then(() => !controller.signal.aborted && dispatch({ type: 'chapterRead' }))
      .catch(async (err) => {
        if (controller.signal.aborted) return;
        const gone = await unitGone(latest.current.docId, unit);
        if (!controller.signal.aborted) dispatch({ type: 'chapterFailed', error: messageOf(err), gone });
      });
    return () => {
      controller.abort();
      if (pass.current === controller) pass.current = null;
    };
  }, [phase, index, plan]);

  useEffect(() => {
    if (phase !== 'final') return;
    let live = true;
    latest.current
      .runFinal()
      .then((end) => {
        if (!live) return;
        if (end.outcome === 'done') dispatch({ type: 'finalDone' });
        else if (end.outcome === 'failed') dispatch({ type: 'finalFailed', error: end.error });
        else dispatch({ type: 'stop' });
      })
      .catch((err) => live && dispatch({ type: 'finalFailed', error: messageOf(err) }));
    return () => {
      live = false;
    };
  }, [phase]);

  // Another article: whatever ran for the last one stops.
  const shownDoc = useRef(docId);
  useEffect(() => {
    if (shownDoc.current === docId) return;
    const previous = shownDoc.current;
    shownDoc.current = docId;
    if (pass.current) void client.rpc('novelReview.cancel', { docId: previous }).catch(() => {});
    pass.current?.abort();
    dispatch({ type: 'stop' });
    dispatch({ type: 'dismiss' });
    setOffer(null);
  }, [docId]);

  const stop = useCallback(() => {
    if (phase === 'final') latest.current.stopFinal();
    if (pass.current) {
      // The service stops the provider's request; the page stops waiting for it.
      void client.rpc('novelReview.cancel', { docId: latest.current.docId }).catch(() => {});
      pass.current.abort();
    }
    dispatch({ type: 'stop' });
  }, [phase]);

  return {
    state,
    offer,
    start: useCallback(() => dispatch({ type: 'estimate' }), []),
    confirm: useCallback(() => dispatch({ type: 'confirm' }), []),
    cancel: useCallback(() => dispatch({ type: 'cancel' }), []),
    retry: useCallback(() => dispatch({ type: 'retry' }), []),
    dismiss: useCallback(() => dispatch({ type: 'dismiss' }), []),
    stop,
  };
}
