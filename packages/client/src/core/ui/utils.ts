export function cn(...parts: unknown[]): string {
  return parts.filter(Boolean).join(' ');
}

const SPACES = /\s/g;

/** Length in UTF-16 code units once every \s character is gone (an emoji counts 2). */
export function charCount(text: string | null | undefined): number {
  // A text the service sent in the wrong type counts nothing rather than stopping the page.
  if (typeof text !== 'string') return 0;
  // Only the spaces are found, by the regular expression engine: building the text without
  // them cost a whole novel 10-30 ms on opening, and a loop over every character still took a
  // Chinese novel 20-25 ms; a Chinese text has few spaces, and finding them takes a third of that.
  return text.length - (text.match(SPACES)?.length ?? 0);
}

const pad2 = (n: number) => String(n).padStart(2, '0');

/** YYYY-MM-DD HH:mm in the local time zone. */
export function formatDateTime(value: string | number | Date): string {
  const date = value instanceof Date ? value : new Date(value);
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())} ${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}

export function designPx(n: number): string {
  return `${n}px`;
}

export function getCurrentDraft<T extends { id: unknown }>(versions: readonly T[], id: unknown): T | undefined {
  return versions.find((v) => v.id === id) ?? versions[0];
}
