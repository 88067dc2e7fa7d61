export function cn(...parts: unknown[]): string {
  return parts.filter(Boolean).join(' ');
}

/** Length in UTF-16 code units once every \s character is gone (an emoji counts 2). */
export function charCount(text: string | null | undefined): number {
  if (!text) return 0;
  return text.replace(/\s/g, '').length;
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
