import { useId } from 'react';
import { useT } from '../../core/i18n';
import { Button } from '../../core/ui/Button';
import { Dialog } from '../../core/ui/Dialog';
import { Spinner } from '../../core/ui/Spinner';
import type { ImportPreview, ImportPreviewState, ImportSource } from './importPreviewMachine';
import { problemText } from './problemText';
import { encodingName } from './textEncodings';
import './importPreview.css';

interface ImportPreviewDialogProps {
  state: ImportPreviewState;
  onEncoding: (encoding: string) => void;
  onConfirm: () => void;
  onClose: () => void;
}

const grouped = (n: number) => n.toLocaleString('en-US');

function EncodingRow({ source, onEncoding }: { source: ImportSource; onEncoding: (encoding: string) => void }) {
  const t = useT();
  const id = useId();
  const file = source.file;
  if (!file) return null;
  const { detection } = file;
  return (
    <>
      <div className="import-encoding">
        <label htmlFor={id}>{t('import.encoding')}</label>
        <select id={id} name="encoding" value={file.encoding} onChange={(e) => onEncoding(e.target.value)}>
          {detection.candidates.map((label) => (
            <option key={label} value={label}>
              {label === detection.proposed ? t('import.encodingDetected', { name: encodingName(label) }) : encodingName(label)}
            </option>
          ))}
        </select>
      </div>
      {detection.unsure && <p className="import-note">{t('import.encodingUnsure')}</p>}
      {file.undecodable > 0 && (
        <p className="import-note">{t('import.undecodable', { n: file.undecodable, encoding: encodingName(file.encoding) })}</p>
      )}
    </>
  );
}

function ChapterList({ preview }: { preview: ImportPreview }) {
  const t = useT();
  return (
    <>
      <ol className="import-chapters">
        {preview.chapters.map((ch, i) => (
          <li key={i}>
            <span className="import-chapter-title">{ch.title}</span>
            <span className="import-chapter-chars">{t('import.chapterChars', { n: grouped(ch.chars) })}</span>
          </li>
        ))}
      </ol>
      <div className="import-total">{t('import.total', { count: preview.chapters.length, chars: grouped(preview.chars) })}</div>
    </>
  );
}

/**
 * What an import would make, before anything is stored: where the text comes from, the
 * encoding it was read in (a text file's can be changed), its first lines and the chapters the
 * service would split it into. "Import" stores exactly that; "Cancel" stores nothing.
 */
export function ImportPreviewDialog({ state, onEncoding, onConfirm, onClose }: ImportPreviewDialogProps) {
  const t = useT();
  if (state.status === 'closed') return null;
  const importing = state.status === 'open' && state.view.stage === 'importing';
  const close = () => !importing && onClose();

  if (state.status === 'reading') {
    return (
      <Dialog open title={t('import.previewTitle')} onClose={close} className="import-preview">
        <p className="import-source">{t('import.source', { name: state.name })}</p>
        <div className="import-busy">
          <Spinner />
        </div>
      </Dialog>
    );
  }

  const { source, view } = state;
  const firstLines = source.firstLines.length > 0 ? source.firstLines : view.stage === 'ready' ? (view.preview.firstLines ?? []) : [];
  return (
    <Dialog open title={t('import.previewTitle')} onClose={close} className="import-preview">
      <p className="import-source">{t('import.source', { name: source.name || t('import.pasted') })}</p>
      <EncodingRow source={source} onEncoding={onEncoding} />
      {source.problem && (
        <p className="import-problem" role="alert">
          {problemText(source.problem)}
        </p>
      )}
      {firstLines.length > 0 && (
        <section aria-label={t('import.firstLines')}>
          <h3 className="import-heading">{t('import.firstLines')}</h3>
          <pre className="import-lines">{firstLines.join('\n')}</pre>
        </section>
      )}
      {view.stage !== 'blocked' && (
        <section aria-label={t('import.chapters')}>
          <h3 className="import-heading">{t('import.chapters')}</h3>
          {view.stage === 'checking' && (
            <div className="import-busy" role="status">
              <Spinner />
              <span>{t('import.checking')}</span>
            </div>
          )}
          {view.stage === 'failed' && (
            <p className="import-problem" role="alert">
              {view.message}
            </p>
          )}
          {(view.stage === 'ready' || view.stage === 'importing') && <ChapterList preview={view.preview} />}
        </section>
      )}
      {view.stage === 'ready' && view.importError && (
        <p className="import-problem" role="alert">
          {view.importError}
        </p>
      )}
      <div className="ws-dialog-buttons">
        <Button variant="ghost" disabled={importing} onClick={close}>
          {t('common.cancel')}
        </Button>
        <Button disabled={view.stage !== 'ready'} onClick={onConfirm}>
          {importing ? t('home.importing') : t('import.confirm')}
        </Button>
      </div>
    </Dialog>
  );
}
