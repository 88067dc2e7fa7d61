/** Why a chosen file or text cannot be imported as it is; each carries the figure the writer is shown. */
export type ImportProblem =
  | { kind: 'empty' }
  /** `encoding`: the writer's choice; without it, the best reading of all. */
  | { kind: 'notText'; percent: number; encoding?: string }
  | { kind: 'tooLarge'; chars: number; limit: number }
  | { kind: 'fileTooLarge'; bytes: number; limit: number }
  | { kind: 'unreadable'; reason: string };

/** Longest text an import accepts (a whole novel), counted as the web view counts string length. */
export const IMPORT_LIMIT = 2000000;
/** Largest Word file the service takes; its request carries it as base64, a third larger. */
export const DOCX_LIMIT_BYTES = 10 * 1024 * 1024;
