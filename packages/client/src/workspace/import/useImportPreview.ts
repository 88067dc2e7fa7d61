import { useCallback, useEffect, useReducer, useRef } from 'react';
import { t } from '../../core/i18n';
import { chooseImportFile, readImportFile } from './importFile';
import { importPreviewReducer, PREVIEW_CLOSED, type ImportPreviewState } from './importPreviewMachine';
import { requestImport, requestImportPreview } from './importRequests';
import { pastedSource, textFileSource } from './importSources';

const messageOf = (err: unknown) => (err instanceof Error && err.message ? err.message : t('home.importFailed'));

export interface ImportPreviewControls {
  state: ImportPreviewState;
  /** Opens the file dialog and previews the chosen file. */
  openFile(): Promise<void>;
  /** Previews pasted text. */
  openText(text: string): void;
  /** Reads the previewed text file again in another encoding. */
  chooseEncoding(encoding: string): void;
  /** Stores what the preview shows; `onImported` gets the new article's id. */
  confirm(title: string, templateId: string): Promise<void>;
  close(): void;
}

/** The import preview's state machine with its requests: the split to show, then the import. */
export function useImportPreview(onImported: (docId: string) => void): ImportPreviewControls {
  const [state, dispatch] = useReducer(importPreviewReducer, PREVIEW_CLOSED);
  const current = useRef(state);
  current.current = state;

  const checkingSeq = state.status === 'open' && state.view.stage === 'checking' ? state.seq : null;
  useEffect(() => {
    const s = current.current;
    if (checkingSeq === null || s.status !== 'open' || !s.source.payload) return;
    requestImportPreview(s.source.payload).then(
      (preview) => dispatch({ type: 'PREVIEWED', seq: checkingSeq, preview }),
      (err) => dispatch({ type: 'PREVIEW_FAILED', seq: checkingSeq, message: messageOf(err) }),
    );
  }, [checkingSeq]);

  // Each reading of a file is numbered: one closed (Cancel while a large file is read) or
  // superseded by another file is not opened when its reading ends.
  const reads = useRef(0);
  const openFile = useCallback(async () => {
    const file = await chooseImportFile();
    if (!file) return;
    const read = ++reads.current;
    dispatch({ type: 'READING', name: file.name, read });
    dispatch({ type: 'READ', read, source: await readImportFile(file) });
  }, []);

  const openText = useCallback((text: string) => dispatch({ type: 'SOURCE', source: pastedSource(text) }), []);

  const chooseEncoding = useCallback((encoding: string) => {
    const s = current.current;
    if (s.status !== 'open' || !s.source.file) return;
    const { bytes, detection } = s.source.file;
    dispatch({ type: 'SOURCE', source: textFileSource(s.source.name, bytes, { detection, encoding }) });
  }, []);

  // Set at once (not on the next render): a second click in the same moment must not store a
  // second article.
  const importRunning = useRef(false);
  const confirm = useCallback(
    async (title: string, templateId: string) => {
      const s = current.current;
      if (importRunning.current || s.status !== 'open' || s.view.stage !== 'ready' || !s.source.payload) return;
      importRunning.current = true;
      dispatch({ type: 'IMPORT' });
      try {
        const doc = await requestImport(title, templateId, s.source.payload);
        dispatch({ type: 'IMPORTED' });
        onImported(doc.id);
      } catch (err) {
        dispatch({ type: 'IMPORT_FAILED', message: messageOf(err) });
      } finally {
        importRunning.current = false;
      }
    },
    [onImported],
  );

  const close = useCallback(() => dispatch({ type: 'CLOSE' }), []);

  return { state, openFile, openText, chooseEncoding, confirm, close };
}
