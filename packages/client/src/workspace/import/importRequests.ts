import { client } from '../../core/rpc';
import type { Article } from '../types';
import type { ImportPayload, ImportPreview } from './importPreviewMachine';

/** The chapters the service would make, without storing anything. */
export function requestImportPreview(payload: ImportPayload): Promise<ImportPreview> {
  return client.rpc<ImportPreview>('documents.previewImport', payload);
}

/** Stores the article, split as the preview showed it. */
export function requestImport(title: string, templateId: string, payload: ImportPayload): Promise<Article> {
  return client.rpc<Article>('documents.importText', { title, templateId, ...payload });
}
