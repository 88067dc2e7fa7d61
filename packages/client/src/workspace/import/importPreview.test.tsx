import './testing/windows1252Decoder';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useLanguageStore } from '../../core/i18n';
import { deferred, fakeRpc } from '../testing/fakeRpc';
import fixtures from './fixtures/fixtures.json';
import { ImportPreviewDialog } from './ImportPreviewDialog';
import {
  importPreviewReducer,
  PREVIEW_CLOSED,
  type ImportPreview,
  type ImportPreviewEvent,
  type ImportPreviewState,
  type ImportSource,
} from './importPreviewMachine';
import { pastedSource, textFileSource } from './importSources';
import { useImportPreview } from './useImportPreview';

const preview: ImportPreview = { chapters: [{ title: '第一章', chars: 3 }], chars: 3 };
const source = (text: string): ImportSource => pastedSource(text);
const blocked: ImportSource = { ...pastedSource('x'), payload: null, problem: { kind: 'empty' } };

describe('importPreviewReducer', () => {
  const run = (events: ImportPreviewEvent[]) => events.reduce<ImportPreviewState>(importPreviewReducer, PREVIEW_CLOSED);
  const open = { type: 'SOURCE', source: source('甲') } as const;
  const stage = (s: ImportPreviewState) => (s.status === 'open' ? s.view.stage : s.status);

  it.each<[string, ImportPreviewEvent[], string]>([
    ['a source with something to send is checked', [open], 'checking'],
    ['a source held back by a problem is not sent', [{ type: 'SOURCE', source: blocked }], 'blocked'],
    ['reading a file, then its source', [{ type: 'READING', name: 'a.txt', read: 1 }, { type: 'READ', read: 1, source: source('甲') }], 'checking'],
    ['a file read after closing is not opened', [{ type: 'READING', name: 'a.txt', read: 1 }, { type: 'CLOSE' }, { type: 'READ', read: 1, source: source('甲') }], 'closed'],
    [
      'a file read after another was chosen is not opened',
      [{ type: 'READING', name: 'a.txt', read: 1 }, { type: 'READING', name: 'b.txt', read: 2 }, { type: 'READ', read: 1, source: source('甲') }],
      'reading',
    ],
    ['the reply shows the chapters', [open, { type: 'PREVIEWED', seq: 1, preview }], 'ready'],
    ['a refusal is shown', [open, { type: 'PREVIEW_FAILED', seq: 1, message: 'no' }], 'failed'],
    ['a reply about an earlier source is dropped', [open, open, { type: 'PREVIEWED', seq: 1, preview }], 'checking'],
    ['a reply after closing is dropped', [open, { type: 'CLOSE' }, { type: 'PREVIEWED', seq: 1, preview }], 'closed'],
    ['import only once ready', [open, { type: 'IMPORT' }], 'checking'],
    ['import', [open, { type: 'PREVIEWED', seq: 1, preview }, { type: 'IMPORT' }], 'importing'],
    ['closing is refused while importing', [open, { type: 'PREVIEWED', seq: 1, preview }, { type: 'IMPORT' }, { type: 'CLOSE' }], 'importing'],
    ['another source is refused while importing', [open, { type: 'PREVIEWED', seq: 1, preview }, { type: 'IMPORT' }, open], 'importing'],
    ['a failed import can be tried again', [open, { type: 'PREVIEWED', seq: 1, preview }, { type: 'IMPORT' }, { type: 'IMPORT_FAILED', message: 'x' }], 'ready'],
    ['an import ends the preview', [open, { type: 'PREVIEWED', seq: 1, preview }, { type: 'IMPORT' }, { type: 'IMPORTED' }], 'closed'],
  ])('%s', (_name, events, expected) => {
    expect(stage(run(events))).toBe(expected);
  });

  it('keeps the failed import message beside the chapters', () => {
    const s = run([open, { type: 'PREVIEWED', seq: 1, preview }, { type: 'IMPORT' }, { type: 'IMPORT_FAILED', message: '标题重复' }]);
    expect(s.status === 'open' && s.view.stage === 'ready' && [s.view.preview, s.view.importError]).toEqual([preview, '标题重复']);
  });
});

function Harness({ onImported }: { onImported: (id: string) => void }) {
  const p = useImportPreview(onImported);
  return (
    <>
      <button onClick={() => p.openText('第一章 甲\n乙。')}>paste</button>
      <button onClick={() => void p.openFile()}>file</button>
      <ImportPreviewDialog state={p.state} onEncoding={p.chooseEncoding} onConfirm={() => void p.confirm('书', 'novel')} onClose={p.close} />
    </>
  );
}

const fromBase64 = (b64: string) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));

/** A chosen file; jsdom's File has no arrayBuffer(), which browsers give. */
function fileOf(bytes: Uint8Array, name: string): File {
  return Object.assign(new File([bytes as BlobPart], name), { arrayBuffer: async () => bytes.slice().buffer });
}

/** Makes the next file dialog choose this file. */
function chooseFileOnClick(file: File) {
  vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(function (this: HTMLInputElement) {
    Object.defineProperty(this, 'files', { value: [file] });
    this.dispatchEvent(new Event('change'));
  });
}

describe('the import preview', () => {
  afterEach(() => {
    cleanup();
    useLanguageStore.setState({ language: 'zh' });
  });

  it('imports exactly the text it previewed, and nothing on cancel', async () => {
    const rpc = fakeRpc({
      'documents.previewImport': () => preview,
      'documents.importText': () => ({ id: 'doc1' }),
    });
    const onImported = vi.fn();
    render(<Harness onImported={onImported} />);
    fireEvent.click(screen.getByText('paste'));
    await screen.findByText('第一章');
    expect(screen.getByText('共 1 章，3 字')).toBeTruthy();
    fireEvent.click(screen.getByText('取消'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(rpc.count('documents.importText')).toBe(0);

    fireEvent.click(screen.getByText('paste'));
    await screen.findByText('第一章');
    fireEvent.click(screen.getByRole('button', { name: '导入' }));
    await waitFor(() => expect(onImported).toHaveBeenCalledWith('doc1'));
    expect(rpc.calls.map((c) => c.params)).toEqual([
      { content: '第一章 甲\n乙。' },
      { content: '第一章 甲\n乙。' },
      { title: '书', templateId: 'novel', content: '第一章 甲\n乙。' },
    ]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('reads a Big5 file, shows the garble of another encoding, and imports the one chosen last', async () => {
    const big5 = fixtures.find((f) => f.encoding === 'big5')!;
    const replies: ReturnType<typeof deferred<ImportPreview>>[] = [];
    const rpc = fakeRpc({
      'documents.previewImport': () => {
        replies.push(deferred<ImportPreview>());
        return replies[replies.length - 1].promise;
      },
      'documents.importText': () => ({ id: 'doc2' }),
    });
    chooseFileOnClick(fileOf(fromBase64(big5.base64), 'novel.txt'));
    const onImported = vi.fn();
    render(<Harness onImported={onImported} />);
    fireEvent.click(screen.getByText('file'));
    const menu = (await screen.findByRole('combobox', { name: '编码' })) as HTMLSelectElement;
    expect(menu.value).toBe('big5');
    expect(screen.getByRole('option', { name: 'Big5（检测结果）' })).toBeTruthy();
    expect(screen.getByText(/第一章 歸途/)).toBeTruthy();

    fireEvent.change(menu, { target: { value: 'gb18030' } });
    expect(screen.queryByText(/第一章 歸途/)).toBeNull();
    fireEvent.change(menu, { target: { value: 'big5' } });
    expect(screen.getByText(/第一章 歸途/)).toBeTruthy();
    // The replies for the earlier readings arrive late and are dropped.
    await act(async () => {
      replies[2].resolve(preview);
      replies[0].resolve({ chapters: [{ title: '旧', chars: 1 }], chars: 1 });
      replies[1].resolve({ chapters: [{ title: '乱码', chars: 1 }], chars: 1 });
    });
    expect(screen.getByText('第一章')).toBeTruthy();
    expect(screen.queryByText('乱码')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '导入' }));
    await waitFor(() => expect(onImported).toHaveBeenCalledWith('doc2'));
    expect(rpc.calls.map((c) => c.params.content)).toEqual([big5.text, expect.not.stringContaining('歸途'), big5.text, big5.text]);
  });

  it.each([
    ['zh', '这个文件不像文本', '取消'],
    ['en', 'This file does not look like text', 'Cancel'],
  ] as const)('in %s says why a file cannot be imported, with the figure, and sends nothing', async (language, words, cancel) => {
    useLanguageStore.setState({ language });
    const rpc = fakeRpc({});
    chooseFileOnClick(fileOf(new Uint8Array(64), 'blank.txt'));
    render(<Harness onImported={vi.fn()} />);
    fireEvent.click(screen.getByText('file'));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain(words);
    expect(alert.textContent).toContain('100%');
    expect(screen.getByText(cancel)).toBeTruthy();
    expect(rpc.calls).toEqual([]);
  });

  it('closing while a chosen file is read leaves it closed when the reading ends', async () => {
    const rpc = fakeRpc({ 'documents.previewImport': () => preview });
    const bytes = new TextEncoder().encode('第一章 甲\n乙。');
    let read!: (value: ArrayBuffer) => void;
    const file = Object.assign(new File([bytes as BlobPart], 'big.txt'), {
      arrayBuffer: () => new Promise<ArrayBuffer>((resolve) => (read = resolve)),
    });
    chooseFileOnClick(file);
    render(<Harness onImported={vi.fn()} />);
    fireEvent.click(screen.getByText('file'));
    const dialog = await screen.findByRole('dialog');
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    await act(async () => read(bytes.slice().buffer));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(rpc.calls).toEqual([]);
  });

  it('shows the length of a text over the limit', () => {
    const long = textFileSource('long.txt', new TextEncoder().encode('字'.repeat(2000001)));
    render(<ImportPreviewDialog state={{ status: 'open', seq: 1, source: long, view: { stage: 'blocked' } }} onEncoding={vi.fn()} onConfirm={vi.fn()} onClose={vi.fn()} />);
    expect(screen.getByRole('alert').textContent).toBe('文本有 2,000,001 字，超过上限 2,000,000 字，请拆分后分别导入。');
    expect(screen.getByRole('button', { name: '导入' }).getAttribute('aria-disabled')).toBe('true');
  });

  it('shows a refusal of the service and keeps the import closed', async () => {
    fakeRpc({
      'documents.previewImport': () => {
        throw new Error('Word 文档已损坏：压缩包里的内容无法解压');
      },
    });
    render(<Harness onImported={vi.fn()} />);
    fireEvent.click(screen.getByText('paste'));
    expect((await screen.findByRole('alert')).textContent).toBe('Word 文档已损坏：压缩包里的内容无法解压');
    expect(screen.getByRole('button', { name: '导入' }).getAttribute('aria-disabled')).toBe('true');
  });
});
