import { accessTokenHeader } from '../../core/accessToken';
import { t, useLanguageStore } from '../../core/i18n';
import type { Article } from '../../workspace/types';

/**
 * The file name of an export: the percent-decoded `filename*=UTF-8''` parameter, else the
 * article's title (or "document") with the format's extension.
 */
export function exportFileName(disposition: string | null, title: string, format: ExportFormat = 'md'): string {
  const match = /filename\*=UTF-8''([^;]*)/i.exec(disposition ?? '');
  if (match) {
    const raw = match[1].trim();
    try {
      return decodeURIComponent(raw);
    } catch {
      return raw;
    }
  }
  return `${title || 'document'}.${format}`;
}

/** Hands a file to the web view as a download under `name`. */
export function downloadBlob(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

export type ExportFormat = 'md' | 'docx' | 'epub';
export const EXPORT_FORMATS: readonly ExportFormat[] = ['md', 'docx', 'epub'];

/**
 * Downloads an article as a file. Not an RPC: the reply is a file body, and an export of a long
 * article must not be cut off by the RPC time limit. Only the content type tells a JSON error
 * from the file.
 */
export async function exportDocument(article: Article, format: ExportFormat = 'md'): Promise<void> {
  let response: Response;
  try {
    response = await fetch('/api/documents.export', {
      method: 'POST',
      credentials: 'include',
      headers: { 'Content-Type': 'application/json', 'X-Language': useLanguageStore.getState().language, ...accessTokenHeader() },
      body: JSON.stringify({ docId: article.id, format }),
    });
  } catch {
    throw new Error(t('error.network'));
  }
  if ((response.headers.get('Content-Type') ?? '').includes('application/json')) {
    const body: unknown = await response.json().catch(() => null);
    const error = body && typeof body === 'object' ? (body as { error?: unknown }).error : undefined;
    throw new Error(typeof error === 'string' && error ? error : t('home.exportFailed'));
  }
  const blob = await response.blob();
  downloadBlob(blob, exportFileName(response.headers.get('Content-Disposition'), article.title, format));
}
