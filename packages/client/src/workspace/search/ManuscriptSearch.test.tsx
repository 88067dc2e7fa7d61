import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useLanguageStore } from '../../core/i18n';
import { resetHeldSnapshots, saveDraftSnapshot } from '../session/snapshots';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { useParagraphStore } from '../stores/paragraphStore';
import { deferred, fakeRpc } from '../testing/fakeRpc';
import { resetWorkspaceStores } from '../testing/resetStores';
import type { Version } from '../types';
import { ManuscriptSearch } from './ManuscriptSearch';
import type { SearchHit } from './searchTypes';

// The search waits for typing to pause; a loaded machine stretches that past the default wait.
const SLOW = { timeout: 5000 };

const version = (id: string, content: string, timeCreated = '2026-03-01T00:00:00.000Z'): Version => ({ id, content, timeCreated });

const hit = (paragraphId: string, versionId: string, matchCount: number): SearchHit => ({
  kind: 'paragraph',
  docId: 'd1',
  docTitle: '',
  chapterId: 'c1',
  chapterTitle: '第一回',
  paragraphId,
  paragraphNumber: Number(paragraphId.slice(1)),
  snippet: { before: '林', match: '黛玉', after: '', cutBefore: false, cutAfter: false },
  offset: 1,
  length: 2,
  matchCount,
  versionId,
});

function seed() {
  useParagraphStore.setState({
    docId: 'd1',
    paragraphsByChapter: { c1: [1, 2, 3].map((n) => ({ id: `p${n}`, name: '', currentDraftId: `v${n}` })) },
  });
  useParagraphDraftStore.setState({
    docId: 'd1',
    draftsByParagraph: { p1: [version('v1', '林黛玉，黛玉')], p2: [version('v2', '黛玉')], p3: [version('v3', '黛玉')] },
    hasMoreByParagraph: {},
  });
}

describe('replace in the manuscript search', () => {
  let rpc: ReturnType<typeof fakeRpc>;
  beforeEach(() => {
    resetWorkspaceStores();
    resetHeldSnapshots();
    seed();
    rpc = fakeRpc({
      'snapshots.put': () => null,
      'search.query': () => ({ hits: [hit('p1', 'v1', 2), hit('p2', 'v2', 1), hit('p3', 'v3', 1)], more: false }),
      'search.replace': () => ({
        replaced: 2,
        targets: [{ id: 'p1', kind: 'paragraph', chapterId: 'c1', count: 2, version: version('v1b', '林颦儿，颦儿', '2026-03-02T00:00:00.000Z') }],
        skipped: [{ id: 'p3', kind: 'paragraph', reason: 'changed' }],
      }),
    });
  });
  afterEach(() => rpc.restore());

  async function searchAndOpenReplace(unsavedTargetKey = '') {
    const view = render(
      <ManuscriptSearch docId="d1" template={null} unsavedTargetKey={unsavedTargetKey} onSelectParagraph={() => {}} onSelectAttachment={() => {}} />,
    );
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: '黛玉' } });
    await screen.findByText('3 个段落或附件', undefined, SLOW);
    fireEvent.click(screen.getByRole('button', { name: '替换' }));
    fireEvent.change(screen.getByLabelText('替换为'), { target: { value: '颦儿' } });
    return view;
  }

  it('replaces the checked hits after a confirmation that counts them, and the stores follow', async () => {
    await searchAndOpenReplace();
    fireEvent.click(screen.getByLabelText('替换「第一回 · 段落 2」中的匹配'));
    fireEvent.click(screen.getByRole('button', { name: '替换所选' }));
    expect(screen.getByTestId('replace-confirm-text').textContent).toBe('将在 2 个段落和 0 个附件中替换 3 处：「黛玉」→「颦儿」。');
    expect(rpc.count('search.replace')).toBe(0);
    await act(async () => fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: '替换' })));
    await waitFor(() => expect(rpc.count('search.replace')).toBe(1), SLOW);
    expect(rpc.calls.find((c) => c.action === 'search.replace')?.params).toEqual({
      docId: 'd1',
      query: '黛玉',
      replacement: '颦儿',
      targets: [
        { id: 'p1', kind: 'paragraph', versionId: 'v1' },
        { id: 'p3', kind: 'paragraph', versionId: 'v3' },
      ],
      matchCase: false,
      wholeWord: false,
    });
    expect(await screen.findByTestId('replace-done', undefined, SLOW)).toHaveProperty('textContent', '已替换 2 处。 1 处在搜索后已被修改或删除，未替换；请重新搜索后再试。');
    expect(useParagraphStore.getState().paragraphsByChapter.c1[0].currentDraftId).toBe('v1b');
    expect(useParagraphDraftStore.getState().draftsByParagraph.p1.map((v) => v.id)).toEqual(['v1b', 'v1']);
    // The hits are asked for again, so they name the new versions.
    await waitFor(() => expect(rpc.count('search.query')).toBe(2), SLOW);
  });

  it.each([
    ['the editor holds unsaved text there', 'p:c1/p2', null],
    ['a snapshot of unsaved text waits there', '', 'p:c1/p3'],
  ])('refuses while %s and names the place', async (_what, dirtyKey, snapshotKey) => {
    if (snapshotKey) await saveDraftSnapshot('d1', snapshotKey, '黛玉，还没保存', 'v3');
    await searchAndOpenReplace(dirtyKey);
    fireEvent.click(screen.getByRole('button', { name: '替换所选' }));
    expect(screen.getByRole('alert').textContent).toBe(`「${dirtyKey ? '段落 2' : '段落 3'}」有未保存的修改，请先保存或放弃后再替换。`);
    expect(screen.queryByTestId('replace-confirm-text')).toBeNull();
    expect(rpc.count('search.replace')).toBe(0);
  });

  it.each([
    ['zh', '已替换 2 处。 「段落 2」有未保存的修改，未替换；请先保存或放弃后再替换。'],
    ['en', 'Replaced 2 occurrences. Left alone for their unsaved changes: Paragraph 2. Save or discard them, then replace again.'],
  ] as const)('in %s names the places the service left alone for their unsaved text', async (language, said) => {
    useLanguageStore.setState({ language });
    rpc.handlers['search.replace'] = () => ({
      replaced: 2,
      targets: [{ id: 'p1', kind: 'paragraph', chapterId: 'c1', count: 2, version: version('v1b', '林颦儿，颦儿') }],
      skipped: [{ id: 'p2', kind: 'paragraph', reason: 'unsaved' }],
    });
    try {
      render(<ManuscriptSearch docId="d1" template={null} unsavedTargetKey="" onSelectParagraph={() => {}} onSelectAttachment={() => {}} />);
      fireEvent.change(screen.getByRole('searchbox'), { target: { value: '黛玉' } });
      await screen.findByText(language === 'zh' ? '3 个段落或附件' : '3 paragraphs or attachments', undefined, SLOW);
      fireEvent.click(screen.getByRole('button', { name: language === 'zh' ? '替换' : 'Replace' }));
      fireEvent.click(screen.getByRole('button', { name: language === 'zh' ? '替换所选' : 'Replace selected' }));
      await act(async () => fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: language === 'zh' ? '替换' : 'Replace' })));
      expect(await screen.findByTestId('replace-done', undefined, SLOW)).toHaveProperty('textContent', said);
    } finally {
      useLanguageStore.setState({ language: 'zh' });
    }
  });

  it('keeps a query typed while the replace ran', async () => {
    const reply = deferred<unknown>();
    const answer = rpc.handlers['search.replace'];
    rpc.handlers['search.replace'] = () => reply.promise;
    await searchAndOpenReplace();
    fireEvent.click(screen.getByRole('button', { name: '替换所选' }));
    await act(async () => fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: '替换' })));
    await waitFor(() => expect(rpc.count('search.replace')).toBe(1), SLOW);
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: '宝玉' } });
    await act(async () => reply.resolve(answer({})));
    await screen.findByTestId('replace-done', undefined, SLOW);
    expect((screen.getByRole('searchbox') as HTMLInputElement).value).toBe('宝玉');
    await waitFor(() => expect(rpc.calls.filter((c) => c.action === 'search.query').map((c) => c.params.query)).toContain('宝玉'), SLOW);
    expect(rpc.calls.filter((c) => c.action === 'search.query').map((c) => c.params.query)).toEqual(['黛玉', '宝玉']);
  });

  it('asks again with the match options', async () => {
    await searchAndOpenReplace();
    fireEvent.click(screen.getByLabelText('区分大小写'));
    await waitFor(() => expect(rpc.count('search.query')).toBe(2), SLOW);
    expect(rpc.calls[1].params).toMatchObject({ query: '黛玉', matchCase: true, wholeWord: false });
  });
});
