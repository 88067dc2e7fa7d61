export function cn(...parts: unknown[]): string {
  return parts.filter(Boolean).join(' ');
}

/** Length in UTF-16 code units once every \s character is gone (an emoji counts 2). */
export function charCount(text: string | null | undefined): number {
  if (!text) return 0;
  // Counted in place: building the text without its spaces cost a whole novel 10-30 ms on opening.
  let n = 0;
  for (let i = 0; i < text.length; i++) if (!isSpace(text.charCodeAt(i))) n++;
  return n;
}

/** The characters `\s` matches in a regular expression. */
function isSpace(c: number): boolean {
  if (c <= 0x20) return c === 0x20 || (c >= 0x09 && c <= 0x0d);
  if (c < 0xa0) return false;
  return (
    c === 0xa0 ||
    c === 0x1680 ||
    (c >= 0x2000 && c <= 0x200a) ||
    c === 0x2028 ||
    c === 0x2029 ||
    c === 0x202f ||
    c === 0x205f ||
    c === 0x3000 ||
    c === 0xfeff
  );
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
