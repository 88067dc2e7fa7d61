import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useLanguageStore } from '../../core/i18n';
import { fakeRpc } from '../testing/fakeRpc';
import { resetWorkspaceStores } from '../testing/resetStores';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { CompareDialog } from './CompareDialog';
import { CLOSED, compareReducer } from './compareMachine';
import { openCompare, useCompareStore } from './compareStore';
import type { CompareTarget } from './versionHistory';

const target: CompareTarget = { kind: 'paragraph', docId: 'd1', chapterId: 'c1', paragraphId: 'p1' };
const v = (id: string, content: string, minute: number) => ({
  id,
  content,
  timeCreated: `2026-12-16T08:${String(minute).padStart(2, '0')}:00.000Z`,
});

async function openWith(history: ReturnType<typeof v>[], fromId: string, toId: string, dirty = false) {
  const rpc = fakeRpc({
    'paragraphDrafts.list': () => history,
    'paragraphDrafts.create': (p) => ({ id: 'new', content: p.content, timeCreated: '2026-12-16T09:00:00.000Z' }),
  });
  render(<CompareDialog target={target} currentDraftId={history[0].id} dirty={dirty} />);
  await act(async () => openCompare(fromId, toId));
  return rpc;
}

beforeEach(() => {
  resetWorkspaceStores();
  useCompareStore.setState({ state: CLOSED });
});
afterEach(() => {
  cleanup();
  useLanguageStore.setState({ language: 'zh' });
});

describe('CompareDialog', () => {
  it('marks a Chinese pair character by character, inline and side by side', async () => {
    const rpc = await openWith([v('b', '宝玉再见黛玉！', 2), v('a', '宝玉初见黛玉。', 1)], 'a', 'b');
    expect(rpc.calls[0].params).toEqual({ docId: 'd1', chapterId: 'c1', paragraphId: 'p1' });
    const inline = screen.getByTestId('diff-inline');
    expect([...inline.querySelectorAll('del')].map((e) => e.textContent)).toEqual(['初', '。']);
    expect([...inline.querySelectorAll('ins')].map((e) => e.textContent)).toEqual(['再', '！']);
    expect(screen.getByTestId('compare-count').textContent).toBe('新增 2 字，删除 2 字');

    fireEvent.click(screen.getByText('并排'));
    const [left, right] = screen.getByTestId('diff-split').children;
    expect(left.textContent).toBe('宝玉初见黛玉。');
    expect(right.textContent).toBe('宝玉再见黛玉！');
    expect(left.querySelectorAll('ins')).toHaveLength(0);
    expect(right.querySelectorAll('del')).toHaveLength(0);
  });

  it('marks an English pair word by word, in English', async () => {
    useLanguageStore.setState({ language: 'en' });
    await openWith([v('b', 'The slow brown fox leaps.', 2), v('a', 'The quick brown fox jumps.', 1)], 'a', 'b');
    const inline = screen.getByTestId('diff-inline');
    expect([...inline.querySelectorAll('del')].map((e) => e.textContent)).toEqual(['quick', 'jumps']);
    expect([...inline.querySelectorAll('ins')].map((e) => e.textContent)).toEqual(['slow', 'leaps']);
    expect(screen.getByTestId('compare-count').textContent).toBe('9 characters added, 10 removed');
  });

  it('restores the old text as one new version and closes', async () => {
    const rpc = await openWith([v('b', '新的文字', 2), v('a', '旧的文字', 1)], 'a', 'b');
    useParagraphDraftStore.setState({ docId: 'd1', draftsByParagraph: { p1: [] } });
    // Only the side that is not current offers restoring.
    expect(screen.getAllByText('恢复此版本')).toHaveLength(1);
    await act(async () => fireEvent.click(screen.getByText('恢复此版本')));
    const creates = rpc.calls.filter((c) => c.action === 'paragraphDrafts.create');
    expect(creates).toHaveLength(1);
    expect(creates[0].params).toEqual({ docId: 'd1', chapterId: 'c1', paragraphId: 'p1', content: '旧的文字' });
    expect(useCompareStore.getState().state.status).toBe('closed');
  });

  it('keeps restoring off while the editor holds unsaved text', async () => {
    const rpc = await openWith([v('b', '新', 2), v('a', '旧', 1)], 'a', 'b', true);
    const button = screen.getByText('恢复此版本').closest('button')!;
    expect(button.getAttribute('aria-disabled')).toBe('true');
    await act(async () => fireEvent.click(button));
    expect(rpc.count('paragraphDrafts.create')).toBe(0);
    expect(screen.getByText(/未保存的修改/)).toBeTruthy();
  });

  it('shows the failure of loading the history', async () => {
    fakeRpc({
      'paragraphDrafts.list': () => {
        throw new Error('段落不存在或已被删除，请刷新后重试');
      },
    });
    render(<CompareDialog target={target} currentDraftId="b" dirty={false} />);
    await act(async () => openCompare('a', 'b'));
    expect(screen.getByText('段落不存在或已被删除，请刷新后重试')).toBeTruthy();
  });
});

describe('compareReducer', () => {
  const history = [v('c', '3', 3), v('b', '2', 2), v('a', '1', 1)];
  it.each([
    ['an asked partner', 'b', 'c', 'c'],
    ['the version saved before', 'b', '', 'a'],
    ['the next one for the oldest', 'a', '', 'b'],
    ['the version saved before when the partner is gone', 'c', 'zzz', 'b'],
  ])('pairs with %s', (_, fromId, toId, expected) => {
    const loading = compareReducer(CLOSED, { type: 'OPEN', fromId, toId });
    const ready = compareReducer(loading, { type: 'LOADED', versions: history });
    expect(ready).toMatchObject({ status: 'ready', fromId, toId: expected });
  });

  it('fails when the version asked for is gone, and ignores late events once closed', () => {
    const loading = compareReducer(CLOSED, { type: 'OPEN', fromId: 'gone', toId: '' });
    expect(compareReducer(loading, { type: 'LOADED', versions: history }).status).toBe('failed');
    expect(compareReducer(CLOSED, { type: 'LOADED', versions: history })).toBe(CLOSED);
    expect(compareReducer(CLOSED, { type: 'RESTORED' })).toBe(CLOSED);
  });

  it('goes back to the pair after a failed restore', () => {
    let s = compareReducer(CLOSED, { type: 'OPEN', fromId: 'a', toId: 'c' });
    s = compareReducer(s, { type: 'LOADED', versions: history });
    s = compareReducer(s, { type: 'RESTORE', id: 'a' });
    expect(s.status).toBe('restoring');
    expect(compareReducer(s, { type: 'PICK_TO', id: 'b' })).toBe(s);
    expect(compareReducer(s, { type: 'RESTORE_FAILED' })).toMatchObject({ status: 'ready', fromId: 'a', toId: 'c' });
  });
});
