import { t } from '../../core/i18n';
import type { ImportProblem } from './importProblem';
import { encodingName } from './textEncodings';

const grouped = (n: number) => n.toLocaleString('en-US');
const megabytes = (bytes: number) => (bytes / (1024 * 1024)).toFixed(1);

/** The sentence the preview shows for a problem, with its figure. */
export function problemText(problem: ImportProblem): string {
  switch (problem.kind) {
    case 'empty':
      return t('import.problemEmpty');
    case 'notText':
      return problem.encoding
        ? t('import.problemNotTextIn', { percent: problem.percent, encoding: encodingName(problem.encoding) })
        : t('import.problemNotText', { percent: problem.percent });
    case 'tooLarge':
      return t('import.problemTooLarge', { chars: grouped(problem.chars), limit: grouped(problem.limit) });
    case 'fileTooLarge':
      return t('import.problemFileTooLarge', { size: megabytes(problem.bytes), limit: megabytes(problem.limit) });
    case 'unreadable':
      return t('import.problemUnreadable', { reason: problem.reason });
  }
}
