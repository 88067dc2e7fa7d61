import { afterEach, describe, expect, it } from 'vitest';
import { t, useLanguageStore } from '../../core/i18n';
import { formatChange, formatCount, formatShortDate } from './formatCount';
import type { WritingStats } from './progressApi';
import { parseGoal, progressReducer, PROGRESS_START, type ProgressState } from './progressMachine';
import { chaptersSummary, dailySummary, todayProgress, totalSummary } from './progressSummary';

const stats = (over: Partial<WritingStats> = {}): WritingStats => ({
  days: [
    { date: '2026-03-08', added: 0 },
    { date: '2026-03-09', added: 1200 },
    { date: '2026-03-10', added: -300 },
  ],
  total: [
    { date: '2026-03-08', chars: 50000 },
    { date: '2026-03-09', chars: 51200 },
    { date: '2026-03-10', chars: 50900 },
  ],
  chapters: [
    { id: 'c1', title: '第一章', chars: 30000 },
    { id: 'c2', title: '第二章', chars: 20900 },
  ],
  streak: 2,
  today: '2026-03-10',
  dailyGoal: 0,
  ...over,
});

describe('formatCount', () => {
  it.each([
    [0, 'zh', '0'],
    [9999, 'zh', '9999'],
    [10000, 'zh', '1万'],
    [123456, 'zh', '12.3万'],
    [1000000, 'zh', '100万'],
    [-25000, 'zh', '-2.5万'],
    [250000000, 'zh', '2.5亿'],
    [9999, 'en', '9,999'],
    [1234567, 'en', '1,234,567'],
    [-300, 'en', '-300'],
  ] as const)('%d in %s → %s', (n, lang, expected) => {
    expect(formatCount(n, lang)).toBe(expected);
  });

  it('signs changes and names days in the language', () => {
    expect(formatChange(1200, 'en')).toBe('+1,200');
    expect(formatChange(-300, 'zh')).toBe('-300');
    expect(formatChange(0, 'zh')).toBe('0');
    expect(formatShortDate('2026-03-02', 'zh')).toBe('3月2日');
    expect(formatShortDate('2026-12-31', 'en')).toBe('Dec 31');
  });
});

describe('progressReducer', () => {
  const run = (events: Parameters<typeof progressReducer>[1][], from: ProgressState = PROGRESS_START) =>
    events.reduce((s, e) => progressReducer(s, e, 1_000_000), from);

  it('drops an answer to an older load and keeps the goal as text', () => {
    const s = run([
      { type: 'LOAD' },
      { type: 'LOADED', seq: 1, stats: stats({ dailyGoal: 5 }) },
      { type: 'LOADED', seq: 2, stats: stats({ dailyGoal: 2000 }) },
    ]);
    expect(s.status).toBe('ready');
    if (s.status === 'ready') expect(s.goalText).toBe('2000');
    const failed = run([{ type: 'LOAD_FAILED', seq: 1, message: '加载失败' }, { type: 'LOADED', seq: 1, stats: stats() }]);
    expect(failed).toMatchObject({ status: 'failed', message: '加载失败' });
  });

  it.each([
    ['', 0],
    [' 2000 ', 2000],
    ['1000000', 1000000],
    ['1000001', null],
    ['-5', null],
    ['2.5', null],
    ['两千', null],
  ])('parses the goal %j as %j', (text, goal) => {
    expect(parseGoal(text, 1_000_000)).toBe(goal);
  });

  it('saves a valid goal once, refuses an invalid one and keeps the figures after a failure', () => {
    const ready = run([{ type: 'LOADED', seq: 1, stats: stats() }]);
    const invalid = run([{ type: 'GOAL_TYPED', text: 'abc' }, { type: 'GOAL_SUBMITTED' }], ready);
    expect(invalid).toMatchObject({ goal: { status: 'invalid' } });
    const saving = run([{ type: 'GOAL_TYPED', text: '3000' }, { type: 'GOAL_SUBMITTED' }], ready);
    expect(saving).toMatchObject({ goal: { status: 'saving' } });
    // Typing while the save runs does not change what is being saved.
    expect(run([{ type: 'GOAL_TYPED', text: '9' }], saving)).toBe(saving);
    expect(run([{ type: 'GOAL_SAVED', dailyGoal: 3000 }], saving)).toMatchObject({
      goalText: '3000',
      goal: { status: 'idle' },
      stats: { dailyGoal: 3000, streak: 2 },
    });
    expect(run([{ type: 'GOAL_FAILED', message: '保存失败' }], saving)).toMatchObject({
      goal: { status: 'failed', message: '保存失败' },
      stats: { dailyGoal: 0 },
    });
  });
});

describe('text alternatives', () => {
  afterEach(() => useLanguageStore.setState({ language: 'zh' }));

  it('say in words what each chart shows', () => {
    const s = stats();
    expect(dailySummary(s, t, 'zh')).toBe('近 3 天净增 +900 字，其中 2 天有改动；最多的一天是 3月9日，+1200 字。');
    expect(totalSummary(s, t, 'zh')).toBe('从 3月8日 的 5万 字到今天的 5.1万 字。');
    expect(chaptersSummary(s, t, 'zh')).toBe('共 2 章；最长的是「第一章」，3万 字；最短的是「第二章」，2.1万 字。');
    useLanguageStore.setState({ language: 'en' });
    expect(dailySummary(stats({ days: [{ date: '2026-03-10', added: 0 }] }), t, 'en')).toBe('Nothing written in the last 1 days.');
    expect(chaptersSummary(stats({ chapters: [{ id: 'c', title: '{short}', chars: 5 }] }), t, 'en')).toBe(
      '1 chapters; the longest is "{short}" with 5, the shortest "{short}" with 5.',
    );
  });

  it('measures today against the goal, capped at the goal', () => {
    expect(todayProgress(stats())).toEqual({ today: -300, ratio: null });
    expect(todayProgress(stats({ dailyGoal: 1000 }))).toEqual({ today: -300, ratio: 0 });
    const ahead = stats({ dailyGoal: 1000, days: [{ date: '2026-03-10', added: 1500 }] });
    expect(todayProgress(ahead)).toEqual({ today: 1500, ratio: 1 });
  });
});
