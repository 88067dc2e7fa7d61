import type { Language } from '../../core/i18n';
import type { t as translate } from '../../core/i18n';
import { formatChange, formatCount, formatShortDate } from './formatCount';
import type { WritingStats } from './progressApi';

type T = typeof translate;

/** What each chart shows, in words, for those who cannot see it. */
export function dailySummary(stats: WritingStats, t: T, language: Language): string {
  const written = stats.days.filter((d) => d.added !== 0);
  if (written.length === 0) return t('progress.dailyNone', { n: stats.days.length });
  const sum = stats.days.reduce((s, d) => s + d.added, 0);
  const best = stats.days.reduce((a, b) => (b.added > a.added ? b : a));
  return t('progress.dailySummary', {
    n: stats.days.length,
    sum: formatChange(sum, language),
    days: written.length,
    date: formatShortDate(best.date, language),
    max: formatChange(best.added, language),
  });
}

export function totalSummary(stats: WritingStats, t: T, language: Language): string {
  const first = stats.total[0];
  const last = stats.total[stats.total.length - 1];
  if (!first || !last) return '';
  return t('progress.totalSummary', {
    from: formatShortDate(first.date, language),
    start: formatCount(first.chars, language),
    end: formatCount(last.chars, language),
  });
}

export function chaptersSummary(stats: WritingStats, t: T, language: Language): string {
  const list = stats.chapters;
  if (list.length === 0) return t('progress.chaptersNone');
  const longest = list.reduce((a, b) => (b.chars > a.chars ? b : a));
  const shortest = list.reduce((a, b) => (b.chars < a.chars ? b : a));
  return t('progress.chaptersSummary', {
    n: list.length,
    longChars: formatCount(longest.chars, language),
    shortChars: formatCount(shortest.chars, language),
    // Titles last: placeholders are filled in order, and a title may hold braces.
    long: longest.title,
    short: shortest.title,
  });
}

/** Today's net figure and how far it is toward the goal (0–1), or null without a goal. */
export function todayProgress(stats: WritingStats): { today: number; ratio: number | null } {
  const today = stats.days[stats.days.length - 1]?.added ?? 0;
  if (stats.dailyGoal <= 0) return { today, ratio: null };
  return { today, ratio: Math.max(0, Math.min(1, today / stats.dailyGoal)) };
}
