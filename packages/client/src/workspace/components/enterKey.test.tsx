import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Dialog } from '../../core/ui/Dialog';
import { Input } from '../../core/ui/Input';
import { ManuscriptSearch } from '../search/ManuscriptSearch';
import { ReplaceBar } from '../search/ReplaceBar';
import { REPLACE_START } from '../search/replaceMachine';
import { fakeRpc } from '../testing/fakeRpc';
import { Textarea } from './Textarea';

// Enter confirming an input-method candidate must not submit: browsers flag it with
// isComposing, WebKit often only with the key code 229.
const presses = [
  ['a plain Enter submits', { key: 'Enter' }, true],
  ['Enter flagged as composing does not', { key: 'Enter', isComposing: true }, false],
  ['Enter with key code 229 does not', { key: 'Enter', keyCode: 229 }, false],
  ['another key does not', { key: 'a' }, false],
] as const;

describe('Enter in single-line fields', () => {
  it.each(presses)('%s', (_name, press, submits) => {
    const onEnter = vi.fn();
    render(<Input value="林黛玉" onEnter={onEnter} />);
    fireEvent.keyDown(screen.getByRole('textbox'), press);
    expect(onEnter).toHaveBeenCalledTimes(submits ? 1 : 0);
  });
});

describe('Enter in a text box that sends on Enter', () => {
  it.each(presses)('%s', (_name, press, submits) => {
    const onEnter = vi.fn();
    render(<Textarea value="林黛玉" onChange={() => {}} onEnter={onEnter} />);
    fireEvent.keyDown(screen.getByRole('textbox'), press);
    expect(onEnter).toHaveBeenCalledTimes(submits ? 1 : 0);
  });
});

describe('Enter in the replacement field', () => {
  it.each(presses)('%s', (_name, press, submits) => {
    const onReplace = vi.fn();
    render(<ReplaceBar state={{ ...REPLACE_START, open: true, replacement: '颦儿' }} send={() => {}} canReplace onReplace={onReplace} />);
    fireEvent.keyDown(screen.getByLabelText('替换为'), press);
    expect(onReplace).toHaveBeenCalledTimes(submits ? 1 : 0);
  });
});

// Escape that ends an input-method composition (dropping its candidates) belongs to the input
// method: it must not clear the search or close a dialog too.
const escapes = [
  ['a plain Escape acts', { key: 'Escape' }, true],
  ['Escape flagged as composing does not', { key: 'Escape', isComposing: true }, false],
  ['Escape with key code 229 does not', { key: 'Escape', keyCode: 229 }, false],
] as const;

describe('Escape in the search field', () => {
  afterEach(() => vi.restoreAllMocks());

  it.each(escapes)('%s', (_name, press, clears) => {
    fakeRpc({ 'search.query': () => ({ hits: [], more: false }) });
    render(<ManuscriptSearch docId="d1" template={null} unsavedTargetKey="" onSelectParagraph={() => {}} onSelectAttachment={() => {}} />);
    const field = screen.getByRole('searchbox') as HTMLInputElement;
    fireEvent.change(field, { target: { value: '黛玉' } });
    fireEvent.keyDown(field, press);
    expect(field.value).toBe(clears ? '' : '黛玉');
  });
});

describe('Escape in a dialog', () => {
  it.each(escapes)('%s', (_name, press, closes) => {
    const onClose = vi.fn();
    render(
      <Dialog open title="改名" onClose={onClose}>
        <input aria-label="名称" />
      </Dialog>,
    );
    fireEvent.keyDown(screen.getByLabelText('名称'), press);
    expect(onClose).toHaveBeenCalledTimes(closes ? 1 : 0);
  });
});
