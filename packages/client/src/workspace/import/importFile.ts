import { docxSource, textFileSource, unreadableSource } from './importSources';
import { DOCX_LIMIT_BYTES } from './importProblem';
import type { ImportSource } from './importPreviewMachine';

const ACCEPT = [
  '.txt',
  '.md',
  '.docx',
  'text/plain',
  'text/markdown',
  'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
].join(',');

export const isDocxName = (name: string) => /\.docx$/i.test(name);

/** Opens the web view's file dialog for a text or Word file; resolves to the chosen file or null. */
export function chooseImportFile(): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = ACCEPT;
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

/** The file as base64, encoded by the browser. */
function base64Of(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result);
      resolve(url.slice(url.indexOf(',') + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error('FileReader'));
    reader.readAsDataURL(file);
  });
}

/** What the preview shows for a chosen file; a file that cannot be read says why. */
export async function readImportFile(file: File): Promise<ImportSource> {
  try {
    if (isDocxName(file.name)) {
      // Too large to send: say so without reading it.
      if (file.size > DOCX_LIMIT_BYTES) return docxSource(file.name, file.size, null);
      return docxSource(file.name, file.size, await base64Of(file));
    }
    return textFileSource(file.name, new Uint8Array(await file.arrayBuffer()));
  } catch (err) {
    console.error('[readImportFile]', err);
    return unreadableSource(file.name, err instanceof Error && err.message ? err.message : String(err));
  }
}
