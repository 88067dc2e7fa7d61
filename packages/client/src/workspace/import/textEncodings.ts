/**
 * The encodings a text file can be read in: the ones offered in the import preview's menu, in
 * the order shown when nothing says which is likelier, as labels the browser's TextDecoder
 * knows.
 */
export const MENU_ENCODINGS: readonly string[] = ['utf-8', 'gb18030', 'big5', 'shift_jis', 'utf-16le', 'utf-16be', 'windows-1252'];

const NAMES: Record<string, string> = {
  'utf-8': 'UTF-8',
  gb18030: 'GB18030',
  big5: 'Big5',
  shift_jis: 'Shift-JIS',
  'utf-16le': 'UTF-16 LE',
  'utf-16be': 'UTF-16 BE',
  'windows-1252': 'Windows-1252',
};

/** How an encoding is named to the writer. */
export function encodingName(label: string): string {
  return NAMES[label] ?? label.toUpperCase();
}

/**
 * The TextDecoder label for a name the detector gives, or null when the browser cannot decode
 * it. The browser reads ISO-8859-1 as Windows-1252: the two differ only where ISO-8859-1 has
 * control codes that no text uses.
 */
export function decoderLabel(detectorName: string): string | null {
  const name = detectorName.toLowerCase();
  try {
    return new TextDecoder(name === 'ascii' ? 'utf-8' : name).encoding;
  } catch {
    return null; // UTF-32 and the ISO-2022 forms the browser refuses
  }
}

/** Families that decide how strong a perfect fit is: a multi-byte fit rarely happens by chance. */
export function encodingRank(label: string): number {
  if (label === 'utf-8' || label === 'utf-16le' || label === 'utf-16be') return 0;
  if (['gb18030', 'gbk', 'big5', 'shift_jis', 'euc-jp', 'euc-kr', 'iso-2022-jp'].includes(label)) return 1;
  return 2;
}
