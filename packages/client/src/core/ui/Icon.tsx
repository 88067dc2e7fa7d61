import type { CSSProperties } from 'react';

const GLYPHS: Record<string, string> = {
  menu: '☰',
  plus: '+',
  trash: '✕',
  more: '⋯',
  up: '↑',
  down: '↓',
  edit: '✎',
  chevronRight: '›',
  chevronDown: '⌄',
  chevronLeft: '‹',
  warn: '⚠',
  save: '✓',
  sparkles: '✦',
  send: '➤',
  stop: '■',
  refresh: '↻',
  download: '⇩',
  close: '✕',
  file: '📄',
  outline: '☰',
  book: '📖',
};

// A cog with a round hole, drawn on a 24 × 24 grid; used as a mask so it takes any colour.
const GEAR_PATH =
  'M19.97 10.09 L22.90 10.54 L22.90 13.46 L19.97 13.91 L18.99 16.28 L20.74 18.67 L18.67 20.74 L16.28 18.99 L13.91 19.97 L13.46 22.90 L10.54 22.90 L10.09 19.97 L7.72 18.99 L5.33 20.74 L3.26 18.67 L5.01 16.28 L4.03 13.91 L1.10 13.46 L1.10 10.54 L4.03 10.09 L5.01 7.72 L3.26 5.33 L5.33 3.26 L7.72 5.01 L10.09 4.03 L10.54 1.10 L13.46 1.10 L13.91 4.03 L16.28 5.01 L18.67 3.26 L20.74 5.33 L18.99 7.72 Z M15.5 12 A3.5 3.5 0 1 0 8.5 12 A3.5 3.5 0 1 0 15.5 12 Z';
const GEAR_MASK = `url("data:image/svg+xml,${encodeURIComponent(
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill-rule="evenodd" d="${GEAR_PATH}"/></svg>`,
)}")`;

interface IconProps {
  name: string;
  size?: number | string;
  color?: string;
  className?: string;
}

export function Icon({ name, size = 28, color, className }: IconProps) {
  const length = typeof size === 'number' ? `${size}px` : size;
  if (name === 'gear') {
    const style: CSSProperties = {
      display: 'inline-block',
      width: length,
      height: length,
      flexShrink: 0,
      backgroundColor: color ?? 'currentColor',
      WebkitMaskImage: GEAR_MASK,
      maskImage: GEAR_MASK,
      WebkitMaskRepeat: 'no-repeat',
      maskRepeat: 'no-repeat',
      WebkitMaskPosition: 'center',
      maskPosition: 'center',
      WebkitMaskSize: 'contain',
      maskSize: 'contain',
    };
    return <span className={className ? `icon icon-gear ${className}` : 'icon icon-gear'} style={style} aria-hidden="true" />;
  }
  const style: CSSProperties = { fontSize: length, color: color ?? 'inherit' };
  return (
    <span className={className ? `icon ${className}` : 'icon'} style={style} aria-hidden="true">
      {GLYPHS[name] ?? name}
    </span>
  );
}
