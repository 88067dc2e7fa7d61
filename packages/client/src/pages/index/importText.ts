import { decodeTextFile } from './decodeText';

/** Longest text an import accepts (a whole novel), counted as the web view counts string length. */
export const IMPORT_LIMIT = 2000000;

/** Opens the web view's file dialog for a text file; resolves to the chosen file or null. */
export function chooseTextFile(): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = '.txt,.md,text/plain,text/markdown';
    input.style.display = 'none';
    input.addEventListener('change', () => {
      const file = input.files?.[0] ?? null;
      input.remove();
      resolve(file);
    });
    input.addEventListener('cancel', () => {
      input.remove();
      resolve(null);
    });
    document.body.appendChild(input);
    input.click();
  });
}

/**
 * The whole file as text, in whichever of the common encodings it was saved (see
 * decodeTextFile). A file that cannot be read or is not text counts as empty.
 */
export async function readTextFile(file: File): Promise<string> {
  let bytes: Uint8Array;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (err) {
    console.error('[readTextFile]', err);
    return '';
  }
  return decodeTextFile(bytes) ?? '';
}
