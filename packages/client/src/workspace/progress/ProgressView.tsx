import { useCallback, useEffect, useId, useMemo, useReducer } from 'react';
import type uPlot from 'uplot';
import { useLanguageStore, useT } from '../../core/i18n';
import { Button } from '../../core/ui/Button';
import { Dialog } from '../../core/ui/Dialog';
import { Input } from '../../core/ui/Input';
import { Spinner } from '../../core/ui/Spinner';
import { formatChange, formatCount, formatShortDate } from './formatCount';
import { fetchWritingStats, MAX_DAILY_GOAL, saveDailyGoal, type WritingStats } from './progressApi';
import { chapterOptions, dailyOptions, totalOptions } from './progressCharts';
import { parseGoal, progressReducer, PROGRESS_START, type ProgressEvent, type ProgressState } from './progressMachine';
import { chaptersSummary, dailySummary, todayProgress, totalSummary } from './progressSummary';
import { UPlotChart, type UPlotChartProps } from './UPlotChart';
import './progress.css';

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

function ChartFigure(props: {
  title: string;
  summary: string;
  chart: Omit<UPlotChartProps, 'label' | 'describedBy'>;
  head: [string, string];
  rows: [string, string][];
}) {
  const t = useT();
  const summaryId = useId();
  return (
    <figure className="pv-figure">
      <figcaption className="pv-figure-title">{props.title}</figcaption>
      <UPlotChart {...props.chart} label={props.title} describedBy={summaryId} />
      <p id={summaryId} className="pv-summary">
        {props.summary}
      </p>
      <details className="pv-data">
        <summary>{t('progress.showData')}</summary>
        <table>
          <thead>
            <tr>
              <th scope="col">{props.head[0]}</th>
              <th scope="col">{props.head[1]}</th>
            </tr>
          </thead>
          <tbody>
            {props.rows.map(([a, b], i) => (
              <tr key={i}>
                <th scope="row">{a}</th>
                <td>{b}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </details>
    </figure>
  );
}

function Figures({ docId, state, send }: { docId: string; state: Extract<ProgressState, { status: 'ready' }>; send: (e: ProgressEvent) => void }) {
  const t = useT();
  const language = useLanguageStore((s) => s.language);
  const { stats } = state;
  const goalId = useId();

  const dates = useMemo(() => stats.days.map((d) => d.date), [stats]);
  const daily = useMemo<uPlot.AlignedData>(() => {
    const xs = stats.days.map((_, i) => i);
    // A day without change draws no bar at all rather than a hairline at zero.
    const added = stats.days.map((d) => (d.added === 0 ? null : d.added));
    return stats.dailyGoal > 0 ? [xs, added, stats.days.map(() => stats.dailyGoal)] : [xs, added];
  }, [stats]);
  const total = useMemo<uPlot.AlignedData>(() => [stats.total.map((_, i) => i), stats.total.map((d) => d.chars)], [stats]);
  const chapters = useMemo<uPlot.AlignedData>(
    () => [stats.chapters.map((_, i) => i), stats.chapters.map((c) => (c.chars === 0 ? null : c.chars))],
    [stats],
  );
  const dailyOpts = useMemo(
    () => dailyOptions(dates, stats.dailyGoal, language, { added: t('progress.added'), goal: t('progress.goal') }),
    [dates, stats.dailyGoal, language, t],
  );
  const totalOpts = useMemo(() => totalOptions(dates, language, t('progress.total')), [dates, language, t]);
  const chapterOpts = useMemo(
    () => chapterOptions(stats.chapters.map((c) => c.title), language, t('progress.chars')),
    [stats.chapters, language, t],
  );

  const { today, ratio } = todayProgress(stats);
  const current = stats.total[stats.total.length - 1]?.chars ?? 0;
  const submitGoal = () => {
    const goal = parseGoal(state.goalText, MAX_DAILY_GOAL);
    send({ type: 'GOAL_SUBMITTED' });
    if (goal === null) return;
    saveDailyGoal(docId, goal).then(
      (reply) => send({ type: 'GOAL_SAVED', dailyGoal: reply.dailyGoal }),
      (err) => send({ type: 'GOAL_FAILED', message: messageOf(err) }),
    );
  };
  const goalError =
    state.goal.status === 'invalid'
      ? t('progress.goalInvalid', { max: formatCount(MAX_DAILY_GOAL, language) })
      : state.goal.status === 'failed'
        ? state.goal.message
        : '';

  return (
    <div className="pv-body">
      <section className="pv-cards" aria-label={t('progress.todayHeading')}>
        <div className="pv-card">
          <div className="pv-card-label">{t('progress.today')}</div>
          <div className="pv-card-value" data-testid="pv-today">
            {formatChange(today, language)}
          </div>
          {ratio !== null ? (
            <>
              <div
                className="pv-goal-bar"
                role="progressbar"
                aria-label={t('progress.goalProgress')}
                aria-valuemin={0}
                aria-valuemax={stats.dailyGoal}
                aria-valuenow={Math.max(0, Math.min(today, stats.dailyGoal))}
                aria-valuetext={t('progress.ofGoal', { today: formatCount(today, language), goal: formatCount(stats.dailyGoal, language) })}
              >
                <span style={{ width: `${Math.round(ratio * 100)}%` }} />
              </div>
              <div className="pv-card-note" data-testid="pv-goal-note">
                {t('progress.ofGoal', { today: formatCount(today, language), goal: formatCount(stats.dailyGoal, language) })}
              </div>
            </>
          ) : (
            <div className="pv-card-note">{t('progress.noGoal')}</div>
          )}
        </div>
        <div className="pv-card">
          <div className="pv-card-label">{t('progress.streak')}</div>
          <div className="pv-card-value" data-testid="pv-streak">
            {stats.streak === 1 ? t('progress.streakOneDay') : t('progress.streakDays', { n: stats.streak })}
          </div>
        </div>
        <div className="pv-card">
          <div className="pv-card-label">{t('progress.total')}</div>
          <div className="pv-card-value" data-testid="pv-total">
            {formatCount(current, language)}
          </div>
        </div>
      </section>

      <div className="pv-goal">
        <label htmlFor={goalId}>{t('progress.goalLabel')}</label>
        <Input
          id={goalId}
          className="pv-goal-input"
          value={state.goalText}
          placeholder={t('progress.goalPlaceholder')}
          onChange={(text) => send({ type: 'GOAL_TYPED', text })}
          onEnter={submitGoal}
        />
        <Button variant="outline" size="sm" disabled={state.goal.status === 'saving'} onClick={submitGoal}>
          {t('progress.goalSave')}
        </Button>
        {goalError && (
          <span className="pv-goal-error" role="alert">
            {goalError}
          </span>
        )}
      </div>

      <ChartFigure
        title={t('progress.dailyTitle', { n: stats.days.length })}
        summary={dailySummary(stats, t, language)}
        chart={{ options: dailyOpts, data: daily }}
        head={[t('progress.date'), t('progress.added')]}
        rows={stats.days.map((d) => [formatShortDate(d.date, language), formatChange(d.added, language)])}
      />
      <ChartFigure
        title={t('progress.totalTitle')}
        summary={totalSummary(stats, t, language)}
        chart={{ options: totalOpts, data: total }}
        head={[t('progress.date'), t('progress.total')]}
        rows={stats.total.map((d) => [formatShortDate(d.date, language), formatCount(d.chars, language)])}
      />
      <ChartFigure
        title={t('progress.chaptersTitle')}
        summary={chaptersSummary(stats, t, language)}
        chart={{ options: chapterOpts, data: chapters }}
        head={[t('progress.chapter'), t('progress.chars')]}
        rows={stats.chapters.map((c) => [c.title, formatCount(c.chars, language)])}
      />
    </div>
  );
}

export interface ProgressViewProps {
  docId: string;
  onClose: () => void;
}

/** The writing progress of the open article, in a dialog. */
export default function ProgressView({ docId, onClose }: ProgressViewProps) {
  const t = useT();
  const [state, dispatch] = useReducer(
    (s: ProgressState, e: ProgressEvent) => progressReducer(s, e, MAX_DAILY_GOAL),
    PROGRESS_START,
  );
  const send = useCallback((e: ProgressEvent) => dispatch(e), []);

  const { status, seq } = state;
  useEffect(() => {
    if (status !== 'loading') return;
    fetchWritingStats(docId).then(
      (stats: WritingStats) => send({ type: 'LOADED', seq, stats }),
      (err) => {
        console.error('[progress]', err);
        send({ type: 'LOAD_FAILED', seq, message: messageOf(err) });
      },
    );
  }, [status, seq, docId, send]);

  let body;
  if (state.status === 'loading') {
    body = (
      <div className="pv-status">
        <Spinner />
        <span>{t('common.loading')}</span>
      </div>
    );
  } else if (state.status === 'failed') {
    body = (
      <div className="pv-status" role="alert">
        <span>{state.message || t('error.loadFailed')}</span>
        <Button variant="outline" size="sm" onClick={() => send({ type: 'LOAD' })}>
          {t('progress.retry')}
        </Button>
      </div>
    );
  } else {
    body = <Figures docId={docId} state={state} send={send} />;
  }

  return (
    <Dialog open title={t('progress.title')} onClose={onClose} className="pv-dialog">
      {body}
    </Dialog>
  );
}
