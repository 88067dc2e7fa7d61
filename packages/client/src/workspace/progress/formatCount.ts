import type { Language } from '../../core/i18n';

/** One decimal at most, without a trailing ".0". */
function short(value: number): string {
  return (Math.round(value * 10) / 10).toString();
}

/**
 * A character count as writers read it: Chinese groups by 万 and 亿 ("12.3万"), English by
 * thousands ("123,456").
 */
export function formatCount(n: number, language: Language): string {
  const sign = n < 0 ? '-' : '';
  const abs = Math.abs(Math.round(n));
  if (language === 'zh') {
    if (abs >= 100_000_000) return `${sign}${short(abs / 100_000_000)}亿`;
    if (abs >= 10_000) return `${sign}${short(abs / 10_000)}万`;
    return `${sign}${abs}`;
  }
  return `${sign}${abs.toLocaleString('en-US')}`;
}

/** A change: "+1,200", "-300", "0". */
export function formatChange(n: number, language: Language): string {
  return n > 0 ? `+${formatCount(n, language)}` : formatCount(n, language);
}

/** "3月2日" or "Mar 2" from "YYYY-MM-DD". */
export function formatShortDate(date: string, language: Language): string {
  const [, m, d] = date.split('-').map(Number);
  if (!m || !d) return date;
  if (language === 'zh') return `${m}月${d}日`;
  const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  return `${months[m - 1]} ${d}`;
}
