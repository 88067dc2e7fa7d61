import uPlot from 'uplot';
import type { Language } from '../../core/i18n';
import { formatCount, formatShortDate } from './formatCount';
import type { ChartColors } from './UPlotChart';

// Option builders for the three charts. Every chart plots against positions 0..n-1 and names
// them through its axis, so days and chapters share one shape.

const FONT = '11px -apple-system, "Segoe UI", "PingFang SC", "Microsoft YaHei", "Noto Sans CJK SC", sans-serif';

function axes(colors: ChartColors, language: Language, labels: string[], every: number): uPlot.Axis[] {
  const common = { stroke: colors.axis, font: FONT, grid: { stroke: colors.grid, width: 1 }, ticks: { show: false } };
  return [
    {
      ...common,
      grid: { show: false },
      // Counted back from the last entry (today, or the last chapter), which is always named.
      splits: () => labels.map((_, i) => i).filter((i) => (labels.length - 1 - i) % every === 0),
      values: (_u, splits) => splits.map((i) => labels[i] ?? ''),
    },
    { ...common, size: 56, values: (_u, splits) => splits.map((v) => formatCount(v, language)) },
  ];
}

function base(width: number, height: number): Pick<uPlot.Options, 'width' | 'height' | 'legend' | 'cursor' | 'padding'> {
  return { width, height, legend: { show: false }, cursor: { show: false }, padding: [12, 24, 0, 0] };
}

const bars = () => uPlot.paths.bars!({ size: [0.7, 48], align: 0 });

/** Bars around zero: a day of deleting goes below the line. */
const zeroRange: uPlot.Range.Function = (_u, min, max) => [Math.min(0, min ?? 0), Math.max(1, max ?? 1) * 1.1];

export function dailyOptions(dates: string[], goal: number, language: Language, labels: { added: string; goal: string }) {
  return (width: number, height: number, colors: ChartColors): uPlot.Options => ({
    ...base(width, height),
    scales: { x: { time: false, range: [-0.5, dates.length - 0.5] }, y: { range: zeroRange } },
    axes: axes(colors, language, dates.map((d) => formatShortDate(d, language)), 7),
    series: [
      {},
      { label: labels.added, stroke: colors.bar, fill: colors.bar, paths: bars(), points: { show: false } },
      ...(goal > 0 ? [{ label: labels.goal, stroke: colors.goal, width: 1.5, dash: [6, 4], points: { show: false } }] : []),
    ],
  });
}

export function totalOptions(dates: string[], language: Language, label: string) {
  return (width: number, height: number, colors: ChartColors): uPlot.Options => ({
    ...base(width, height),
    scales: { x: { time: false }, y: { range: zeroRange } },
    axes: axes(colors, language, dates.map((d) => formatShortDate(d, language)), 7),
    series: [{}, { label, stroke: colors.line, width: 2, points: { show: false } }],
  });
}

export function chapterOptions(titles: string[], language: Language, label: string) {
  // Long titles are cut on the axis; the table below the chart has them whole.
  const shortTitles = titles.map((title) => (title.length > 6 ? `${title.slice(0, 5)}…` : title));
  const every = Math.max(1, Math.ceil(titles.length / 8));
  return (width: number, height: number, colors: ChartColors): uPlot.Options => ({
    ...base(width, height),
    scales: { x: { time: false, range: [-0.5, titles.length - 0.5] }, y: { range: zeroRange } },
    axes: axes(colors, language, shortTitles, every),
    series: [{}, { label, stroke: colors.line, fill: colors.line, paths: bars(), points: { show: false } }],
  });
}
