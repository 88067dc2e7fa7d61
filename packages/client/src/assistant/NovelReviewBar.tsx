import type { ReactNode } from 'react';
import { useT } from '../core/i18n';
import { Button } from '../core/ui/Button';
import { currentUnit, type NovelState, type NovelPlan } from './novelReviewMachine';

export interface NovelReviewBarProps {
  state: NovelState;
  /** The article measured against the budget while nothing runs. */
  offer: NovelPlan | null;
  onStart: () => void;
  onConfirm: () => void;
  onCancel: () => void;
  onStop: () => void;
  onRetry: () => void;
  onDismiss: () => void;
}

const n = (value: number) => value.toLocaleString();

/** The whole-novel review in the assistant panel: the offer, the estimate, the progress and how it ended. */
export function NovelReviewBar({ state, offer, onStart, onConfirm, onCancel, onStop, onRetry, onDismiss }: NovelReviewBarProps) {
  const t = useT();
  const plan = state.plan;
  const unit = currentUnit(state);
  const where = unit
    ? t(unit.parts > 1 ? 'novel.progressPart' : 'novel.progress', {
        chapter: unit.chapter,
        chapters: plan?.chapters ?? 0,
        part: unit.part + 1,
        parts: unit.parts,
      })
    : '';

  let body: ReactNode = null;
  switch (state.phase) {
    case 'idle':
      if (!offer || offer.fits || offer.passes === 0) return null;
      body = (
        <>
          <p className="novel-text">{t('novel.tooLong', { full: n(offer.fullChars), budget: n(offer.budget), cut: n(offer.cutChars) })}</p>
          <div className="novel-actions">
            <Button variant="primary" onClick={onStart}>
              {t('novel.start')}
            </Button>
          </div>
        </>
      );
      break;
    case 'estimating':
      body = <p className="novel-text">{t('novel.estimating')}</p>;
      break;
    case 'confirming':
      body = (
        <>
          <p className="novel-text">
            {t('novel.estimate', { requests: n(plan?.requests ?? 0), chars: n(plan?.chars ?? 0), chapters: n(plan?.chapters ?? 0) })}
            {plan && plan.passes > plan.unread ? ` ${t('novel.reused', { count: n(plan.passes - plan.unread) })}` : ''}
          </p>
          <div className="novel-actions">
            <Button variant="primary" onClick={onConfirm}>
              {t('novel.confirm')}
            </Button>
            <Button variant="outline" onClick={onCancel}>{t('common.cancel')}</Button>
          </div>
        </>
      );
      break;
    case 'reading':
    case 'final': {
      const total = plan?.units.length ?? 1;
      const done = state.phase === 'final' ? total : state.index;
      body = (
        <>
          <p className="novel-text" role="status">
            {state.phase === 'final' ? t('novel.writing') : t('novel.reading', { where })}
          </p>
          <progress className="novel-progress" max={total + 1} value={done} />
          <div className="novel-actions">
            <Button variant="outline" onClick={onStop}>{t('novel.stop')}</Button>
          </div>
        </>
      );
      break;
    }
    case 'stopped':
      body = (
        <>
          <p className="novel-text">{t('novel.stopped', { where })}</p>
          <div className="novel-actions">
            <Button variant="primary" onClick={onStart}>
              {t('novel.resume')}
            </Button>
            <Button variant="outline" onClick={onDismiss}>{t('common.close')}</Button>
          </div>
        </>
      );
      break;
    case 'failed':
      body = (
        <>
          <p className="novel-text novel-error" role="alert">
            {state.failedIn === 'changed' ? (
              t('novel.chapterGone', { where })
            ) : (
              <>
                {state.failedIn === 'chapter' ? t('novel.chapterFailed', { where }) : t('novel.failed')}
                <br />
                {state.error}
              </>
            )}
          </p>
          <div className="novel-actions">
            <Button variant="primary" onClick={onRetry}>
              {t(state.failedIn === 'changed' ? 'novel.replan' : 'novel.retry')}
            </Button>
            <Button variant="outline" onClick={onDismiss}>{t('common.close')}</Button>
          </div>
        </>
      );
      break;
    case 'done':
      body = (
        <>
          <p className="novel-text">{t('novel.done')}</p>
          <div className="novel-actions">
            <Button variant="outline" onClick={onDismiss}>{t('common.close')}</Button>
          </div>
        </>
      );
      break;
  }
  return (
    <section className="novel-bar" aria-label={t('novel.title')} data-phase={state.phase}>
      <div className="novel-title">{t('novel.title')}</div>
      {body}
    </section>
  );
}
