import { useEffect, useRef } from 'react';
import uPlot from 'uplot';
import 'uplot/dist/uPlot.min.css';
import { useThemeStore } from '../../core/ui/theme';

export interface ChartColors {
  bar: string;
  line: string;
  goal: string;
  axis: string;
  grid: string;
}

const HEIGHT = 200;

function colorsOf(el: HTMLElement): ChartColors {
  const style = getComputedStyle(el);
  const read = (name: string, fallback: string) => style.getPropertyValue(name).trim() || fallback;
  return {
    bar: read('--chart-bar', '#8a6d1f'),
    line: read('--chart-line', '#3d6fa8'),
    goal: read('--chart-goal', '#b04a38'),
    axis: read('--muted-fg-strong', '#575757'),
    grid: read('--border', '#e3e3e1'),
  };
}

export interface UPlotChartProps {
  /** Builds the options for the box's width and the theme's colours. */
  options: (width: number, height: number, colors: ChartColors) => uPlot.Options;
  data: uPlot.AlignedData;
  /** The chart in words; the canvas itself says nothing to a screen reader. */
  label: string;
  describedBy?: string;
}

/** A uPlot chart that fills its box's width and is drawn again when the theme changes. */
export function UPlotChart({ options, data, label, describedBy }: UPlotChartProps) {
  const box = useRef<HTMLDivElement>(null);
  const theme = useThemeStore((s) => s.theme);
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const width = () => Math.max(240, el.clientWidth);
    const plot = new uPlot(options(width(), HEIGHT, colorsOf(el)), data, el);
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(() => plot.setSize({ width: width(), height: HEIGHT })) : null;
    observer?.observe(el);
    return () => {
      observer?.disconnect();
      plot.destroy();
    };
  }, [options, data, theme]);
  return <div ref={box} className="pv-chart" role="img" aria-label={label} aria-describedby={describedBy} />;
}
