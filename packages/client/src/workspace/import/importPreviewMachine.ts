import type { Detection } from './detectEncoding';
import type { ImportProblem } from './importProblem';

/** What the import sends to the service: the text, or a Word document's bytes in base64. */
export type ImportPayload = { content: string } | { docx: string };

/** The service's split of a text that is not stored (documents.previewImport). */
export interface ImportPreview {
  chapters: { title: string; chars: number }[];
  chars: number;
  /** A Word document's first lines; a text's own are shown from the text. */
  firstLines?: string[];
}

/** A text file as read: its bytes stay so that another encoding can be tried. */
export interface TextFileOrigin {
  bytes: Uint8Array;
  detection: Detection;
  encoding: string;
  undecodable: number;
}

/** One thing to import, as the preview shows it. */
export interface ImportSource {
  kind: 'paste' | 'text' | 'docx';
  /** The file's name; empty for pasted text. */
  name: string;
  /** What the import will send; null when a problem stands in the way. */
  payload: ImportPayload | null;
  /** The first lines of the text as read (empty for a Word document until the service answers). */
  firstLines: string[];
  problem: ImportProblem | null;
  file: TextFileOrigin | null;
}

export type PreviewView =
  | { stage: 'blocked' }
  | { stage: 'checking' }
  | { stage: 'ready'; preview: ImportPreview; importError: string | null }
  | { stage: 'failed'; message: string }
  | { stage: 'importing'; preview: ImportPreview };

/**
 * The import preview: closed; reading a chosen file; open on a source while the service splits
 * it (checking), showing its chapters (ready), refused by the service (failed), or held back by
 * a problem found before asking (blocked); then importing. Every source gets a new number so
 * a late reply about an earlier one (another encoding, a closed preview) is dropped.
 */
export type ImportPreviewState =
  | { status: 'closed'; seq: number }
  /** `read` names this reading of a file, so that one closed or superseded is dropped. */
  | { status: 'reading'; seq: number; name: string; read: number }
  | { status: 'open'; seq: number; source: ImportSource; view: PreviewView };

export type ImportPreviewEvent =
  | { type: 'READING'; name: string; read: number }
  /** What reading the file brought. */
  | { type: 'READ'; read: number; source: ImportSource }
  | { type: 'SOURCE'; source: ImportSource }
  | { type: 'PREVIEWED'; seq: number; preview: ImportPreview }
  | { type: 'PREVIEW_FAILED'; seq: number; message: string }
  | { type: 'IMPORT' }
  | { type: 'IMPORT_FAILED'; message: string }
  | { type: 'IMPORTED' }
  | { type: 'CLOSE' };

export const PREVIEW_CLOSED: ImportPreviewState = { status: 'closed', seq: 0 };

const importing = (s: ImportPreviewState) => s.status === 'open' && s.view.stage === 'importing';

export function importPreviewReducer(state: ImportPreviewState, event: ImportPreviewEvent): ImportPreviewState {
  switch (event.type) {
    case 'READING':
      return importing(state) ? state : { status: 'reading', seq: state.seq + 1, name: event.name, read: event.read };
    case 'READ':
    case 'SOURCE': {
      if (importing(state)) return state;
      if (event.type === 'READ' && (state.status !== 'reading' || state.read !== event.read)) return state;
      const { source } = event;
      const view: PreviewView = source.payload && !source.problem ? { stage: 'checking' } : { stage: 'blocked' };
      return { status: 'open', seq: state.seq + 1, source, view };
    }
    case 'PREVIEWED':
      if (state.status !== 'open' || state.view.stage !== 'checking' || event.seq !== state.seq) return state;
      return { ...state, view: { stage: 'ready', preview: event.preview, importError: null } };
    case 'PREVIEW_FAILED':
      if (state.status !== 'open' || state.view.stage !== 'checking' || event.seq !== state.seq) return state;
      return { ...state, view: { stage: 'failed', message: event.message } };
    case 'IMPORT':
      if (state.status !== 'open' || state.view.stage !== 'ready') return state;
      return { ...state, view: { stage: 'importing', preview: state.view.preview } };
    case 'IMPORT_FAILED':
      if (state.status !== 'open' || state.view.stage !== 'importing') return state;
      return { ...state, view: { stage: 'ready', preview: state.view.preview, importError: event.message } };
    case 'IMPORTED':
      return state.status === 'closed' ? state : { status: 'closed', seq: state.seq + 1 };
    case 'CLOSE':
      return importing(state) || state.status === 'closed' ? state : { status: 'closed', seq: state.seq + 1 };
  }
}
