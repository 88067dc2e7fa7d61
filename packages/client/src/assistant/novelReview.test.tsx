import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { deferred, fakeRpc } from '../workspace/testing/fakeRpc';
import { AiPanel, type AiPanelProps } from './AiPanel';
import { resetConversationStore } from './conversationStore';
import { resolvePlace } from './novelPlaces';
import type { NovelPlan, NovelUnit } from './novelReviewMachine';
import { makeTurn } from './testing/fixtures';

const unit = (chapter: number, cached = false): NovelUnit => ({
  chapterId: `c${chapter}`,
  chapter,
  title: `第${chapter}章`,
  part: 0,
  parts: 1,
  chars: 3000,
  cached,
});
const plan = (units: NovelUnit[]): NovelPlan => ({
  fullChars: 90000,
  budget: 60000,
  fits: false,
  cutChars: 30000,
  chapters: 3,
  passes: units.length,
  unread: units.filter((u) => !u.cached).length,
  requests: units.filter((u) => !u.cached).length + 1,
  chars: 12345,
  units,
});

const REVIEW = '## 前后一致性\n- 林晚的年龄：[第1章](#ch1) 写十七岁，[第2章第2段](#ch2-p2) 写二十岁。';

function stubChat() {
  const bodies: unknown[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (_url: string, init: RequestInit) => {
      bodies.push(JSON.parse(String(init.body)));
      const text = `data: ${JSON.stringify({ content: REVIEW })}\n\ndata: [DONE]\n\n`;
      return new Response(text, { headers: { 'Content-Type': 'text/event-stream' } });
    }),
  );
  return bodies;
}

function panel(over: Partial<AiPanelProps> = {}) {
  const props: AiPanelProps = {
    docId: 'd1',
    selection: null,
    reviewContext: '',
    editingAttachmentId: null,
    viewingChapterId: null,
    viewingFullText: true,
    currentDraftId: '',
    autoReview: false,
    onAutoReviewDone: () => {},
    onOpenPlace: vi.fn(),
    ...over,
  };
  render(<AiPanel {...props} />);
  return props;
}

function serviceWith(units: NovelUnit[], read: (params: Record<string, unknown>) => unknown) {
  const turns = [makeTurn('t1', 'nc', 0, false)];
  return fakeRpc({
    'conversations.list': () => [],
    'novelReview.plan': () => plan(units),
    'novelReview.readChapter': read,
    'novelReview.cancel': () => ({ cancelled: true }),
    'conversations.create': () => ({ id: 'nc', type: 'casual', timeCreated: '2026-01-01T00:00:00Z' }),
    'turns.create': () => turns[0],
    'turns.list': () => [{ ...turns[0], answers: [{ id: 'a1', content: REVIEW, thinking: '' }] }],
  });
}

afterEach(() => {
  vi.unstubAllGlobals();
  resetConversationStore();
});

// Each test renders the whole panel through a run of several steps: slow on a busy machine.
describe('whole-novel review in the assistant panel', { timeout: 20000 }, () => {
  it('offers, estimates, reads every chapter in order, then streams the review whose links open the editor', async () => {
    const bodies = stubChat();
    const rpc = serviceWith([unit(1, true), unit(2), unit(3)], () => ({}));
    const props = panel();

    const offer = await screen.findByRole('button', { name: '逐章通读' });
    expect(screen.getByText(/超出审阅上限 60,000 字：整篇审阅会有 30,000 字发送不了/)).toBeTruthy();
    fireEvent.click(offer);
    expect(await screen.findByText(/需要发送 3 次请求，合计至多约 12,345 字/)).toBeTruthy();
    expect(screen.getByText(/1 次章节通读沿用上次的结果/)).toBeTruthy();
    expect(rpc.count('novelReview.readChapter')).toBe(0);

    fireEvent.click(screen.getByRole('button', { name: '开始通读' }));
    await screen.findByText('整书审阅已完成，见下方回答；点击其中的章节链接可在编辑器中打开该处。', undefined, { timeout: 5000 });
    expect(rpc.calls.filter((c) => c.action === 'novelReview.readChapter').map((c) => c.params.chapterId)).toEqual(['c1', 'c2', 'c3']);
    expect(bodies).toHaveLength(1);
    expect(bodies[0]).toMatchObject({ reviewType: 'novel', convId: 'nc', turnId: 't1' });

    fireEvent.click(await screen.findByRole('link', { name: '第2章第2段' }));
    expect(props.onOpenPlace).toHaveBeenCalledWith({ chapter: 2, paragraph: 2 });
    fireEvent.click(screen.getByRole('link', { name: '第1章' }));
    expect(props.onOpenPlace).toHaveBeenLastCalledWith({ chapter: 1 });
  });

  it('stops at once, and a resumed run starts from a new estimate', async () => {
    stubChat();
    const held = deferred<unknown>();
    const rpc = serviceWith([unit(1), unit(2), unit(3)], (p) => (p.chapterId === 'c2' ? held.promise : {}));
    panel();
    fireEvent.click(await screen.findByRole('button', { name: '逐章通读' }));
    fireEvent.click(await screen.findByRole('button', { name: '开始通读' }));
    await screen.findByText('正在通读：第 2/3 章');

    fireEvent.click(screen.getByRole('button', { name: '停止' }));
    expect(await screen.findByText(/已停止于第 2\/3 章/)).toBeTruthy();
    expect(rpc.calls.find((c) => c.action === 'novelReview.cancel')?.params).toEqual({ docId: 'd1' });
    held.resolve({});
    await Promise.resolve();
    expect(rpc.count('novelReview.readChapter')).toBe(2);

    fireEvent.click(screen.getByRole('button', { name: '继续通读' }));
    fireEvent.click(await screen.findByRole('button', { name: '开始通读' }));
    await screen.findByText(/整书审阅已完成/, undefined, { timeout: 5000 });
  });

  it('shows a failed chapter with its error and reads that chapter again on retry', async () => {
    stubChat();
    let fail = true;
    const rpc = serviceWith([unit(1), unit(2)], (p) => {
      if (p.chapterId === 'c2' && fail) {
        fail = false;
        throw new Error('第2章的 AI 回复格式不对（回复不是 JSON 对象），重试一次后仍是如此。AI 的回复：好的');
      }
      return {};
    });
    panel();
    fireEvent.click(await screen.findByRole('button', { name: '逐章通读' }));
    fireEvent.click(await screen.findByRole('button', { name: '开始通读' }));
    const alert = await screen.findByText(/第 2\/3 章通读失败/);
    expect(alert.textContent).toContain('AI 的回复：好的');

    fireEvent.click(screen.getByRole('button', { name: '重试' }));
    await screen.findByText(/整书审阅已完成/, undefined, { timeout: 5000 });
    expect(rpc.calls.filter((c) => c.action === 'novelReview.readChapter').map((c) => c.params.chapterId)).toEqual(['c1', 'c2', 'c2']);
  });

  it('a chapter deleted since the estimate is said so, and a new estimate goes on with the article as it is', async () => {
    stubChat();
    const units = [unit(1), unit(2), unit(3)];
    const rpc = serviceWith(units, (p) => {
      if (!units.some((u) => u.chapterId === p.chapterId)) throw new Error('这一章已经改动或删除，请重新开始逐章通读');
      if (p.chapterId === 'c1') {
        // Chapter 2 is deleted while chapter 1 is read; chapter 1's pass is kept.
        units.splice(0, 3, unit(1, true), { ...unit(3), chapter: 2 });
      }
      return {};
    });
    rpc.handlers['novelReview.plan'] = () => plan([...units]);
    panel();
    fireEvent.click(await screen.findByRole('button', { name: '逐章通读' }));
    fireEvent.click(await screen.findByRole('button', { name: '开始通读' }));
    expect((await screen.findByRole('alert', undefined, { timeout: 5000 })).textContent).toContain('第 2/3 章已删除或改动，无法按原计划继续');
    expect(screen.queryByRole('button', { name: '重试' })).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: '重新估算' }));
    fireEvent.click(await screen.findByRole('button', { name: '开始通读' }));
    await screen.findByText(/整书审阅已完成/, undefined, { timeout: 5000 });
    expect(rpc.calls.filter((c) => c.action === 'novelReview.readChapter').map((c) => c.params.chapterId)).toEqual(['c1', 'c2', 'c1', 'c3']);
  });

  it('a link opens the chapter the review read, also after the chapters were reordered and the page reloaded', async () => {
    stubChat();
    const rpc = serviceWith([unit(1), unit(2), unit(3)], () => ({}));
    rpc.handlers['chapters.list'] = () => [{ id: 'c1' }, { id: 'c2' }, { id: 'c3' }];
    const first = panel();
    fireEvent.click(await screen.findByRole('button', { name: '逐章通读' }));
    fireEvent.click(await screen.findByRole('button', { name: '开始通读' }));
    await screen.findByText(/整书审阅已完成/, undefined, { timeout: 5000 });
    // The writer then moves chapter 2 to the front.
    const reordered = [{ id: 'c2' }, { id: 'c1' }, { id: 'c3' }];
    fireEvent.click(await screen.findByRole('link', { name: '第1章' }));
    expect(resolvePlace(vi.mocked(first.onOpenPlace!).mock.calls[0][0], reordered, {})).toEqual({ chapterId: 'c1' });

    cleanup();
    resetConversationStore();
    rpc.handlers['conversations.list'] = () => [{ id: 'nc', type: 'casual', timeCreated: '2026-01-01T00:00:00Z' }];
    const reloaded = panel();
    fireEvent.click(await screen.findByRole('link', { name: '第1章' }));
    expect(resolvePlace(vi.mocked(reloaded.onOpenPlace!).mock.calls[0][0], reordered, {})).toEqual({ chapterId: 'c1' });
  });

  it('makes no offer when the full text fits', async () => {
    const rpc = fakeRpc({ 'conversations.list': () => [], 'novelReview.plan': () => ({ ...plan([unit(1)]), fits: true }) });
    panel();
    await waitFor(() => expect(rpc.count('novelReview.plan')).toBe(1));
    expect(screen.queryByRole('button', { name: '逐章通读' })).toBeNull();
  });
});

describe('regenerating a whole-novel review', () => {
  it('asks for the review of the whole book again, not for a full-text review', async () => {
    const bodies = stubChat();
    const novelTurn = { ...makeTurn('t9', 'nc', 1, false), question: { content: '请通读全书，审阅整体，并列出前后矛盾之处。', questionVisible: false } };
    fakeRpc({
      'conversations.list': () => [{ id: 'nc', type: 'casual', timeCreated: '2026-01-01T00:00:00Z' }],
      'novelReview.plan': () => ({ ...plan([unit(1)]), fits: true }),
      'turns.list': () => [novelTurn],
    });
    panel();
    fireEvent.click(await screen.findByRole('button', { name: '重新生成回答' }));
    await waitFor(() => expect(bodies).toHaveLength(1));
    expect(bodies[0]).toMatchObject({ reviewType: 'novel', turnId: 't9' });
  });
});
