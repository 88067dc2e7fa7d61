import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { eventBus } from '../core/bus';
import { useReviewStore } from '../workspace/stores/reviewStore';
import { fakeRpc } from '../workspace/testing/fakeRpc';
import { AiPanel, type AiPanelProps } from './AiPanel';
import { useChatControlStore } from './chatControlStore';
import { resetConversationStore } from './conversationStore';
import { chatStreams } from './streamQueue';
import { makeTurn } from './testing/fixtures';

const baseProps: AiPanelProps = {
  docId: 'd1',
  selection: null,
  reviewContext: '',
  editingAttachmentId: 'outline',
  viewingChapterId: null,
  viewingFullText: false,
  currentDraftId: 'av1',
  autoReview: false,
  onAutoReviewDone: () => {},
};

/** The chat stream: `finished` answers at once, `open` stays open until the request is aborted. */
function stubChat(kind: 'finished' | 'open') {
  const fetchMock = vi.fn(async (_url: string, init: RequestInit) => {
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        if (kind === 'finished') {
          controller.enqueue(new TextEncoder().encode('data: {"content":"好"}\n\ndata: [DONE]\n\n'));
          controller.close();
        } else {
          init.signal!.addEventListener('abort', () => controller.error(new DOMException('aborted', 'AbortError')));
        }
      },
    });
    return new Response(body, { headers: { 'Content-Type': 'text/event-stream' } });
  });
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

function listen(event: string) {
  const seen: unknown[] = [];
  const off = eventBus.on(event, (payload) => seen.push(payload));
  return { seen, off };
}

afterEach(() => {
  vi.unstubAllGlobals();
  resetConversationStore();
  useChatControlStore.setState({ input: '' });
  useReviewStore.setState({ focus: null });
});

describe('automatic review', () => {
  it('refuses an empty attachment, then reviews its text as a hidden question with the focus', async () => {
    const rpc = fakeRpc({
      'conversations.list': () => [],
      'conversations.create': () => ({ id: 'c1', type: 'attachment_review', timeCreated: '2026-01-01T00:00:00Z' }),
      'turns.create': () => makeTurn('t1', 'c1', 0, false),
      'turns.list': () => [makeTurn('t1', 'c1', 1, false)],
    });
    const fetchMock = stubChat('finished');
    const failed = listen('review:failed');
    const completed = listen('review:completed');
    const done = vi.fn();
    const view = render(<AiPanel {...baseProps} onAutoReviewDone={done} />);

    view.rerender(<AiPanel {...baseProps} onAutoReviewDone={done} autoReview />);
    await waitFor(() => expect(done).toHaveBeenCalledTimes(1));
    expect(failed.seen).toEqual([{}]);
    expect(rpc.count('conversations.create')).toBe(0);
    expect(fetchMock).not.toHaveBeenCalled();

    useReviewStore.setState({ focus: { line: 2 } });
    view.rerender(<AiPanel {...baseProps} onAutoReviewDone={done} reviewContext="[大纲]" />);
    view.rerender(<AiPanel {...baseProps} onAutoReviewDone={done} reviewContext="[大纲]" autoReview />);
    await waitFor(() => expect(done).toHaveBeenCalledTimes(2));

    expect(rpc.calls.find((c) => c.action === 'conversations.create')!.params).toEqual({
      docId: 'd1',
      type: 'attachment_review',
      parentId: 'outline',
      draftId: 'av1',
      chapterId: undefined,
    });
    expect(rpc.calls.find((c) => c.action === 'turns.create')!.params).toMatchObject({
      question: '请提出意见和建议。',
      questionVisible: false,
    });
    const sent = JSON.parse(fetchMock.mock.calls[0][1].body as string);
    expect(sent).toMatchObject({ convId: 'c1', turnId: 't1', reviewType: 'attachment', reviewFocus: { line: 2 } });
    expect(sent.messages).toEqual([{ role: 'user', content: '请提出意见和建议。' }]);
    expect(completed.seen).toEqual([{ turnId: 't1', focus: { line: 2 } }]);
    expect(failed.seen).toEqual([{}]);
    expect(await screen.findByText('提交了附件审阅')).toBeTruthy();
    failed.off();
    completed.off();
  });
});

describe('a streaming conversation', () => {
  it('locks its input and refresh buttons; stop cancels without an error', async () => {
    const rpc = fakeRpc({
      'conversations.list': () => [{ id: 'c1', type: 'casual', timeCreated: '2026-01-01T00:00:00Z' }],
      'turns.list': () => [makeTurn('t0', 'c1')],
      'turns.create': () => makeTurn('t1', 'c1', 0),
      'ai.cancel': () => ({ cancelled: true }),
    });
    const fetchMock = stubChat('open');
    const { container } = render(<AiPanel {...baseProps} editingAttachmentId={null} currentDraftId="" />);
    await screen.findByText('answer t0-a0');

    const input = container.querySelector('textarea')!;
    fireEvent.change(input, { target: { value: '再说说' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    await waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(1));
    await waitFor(() => expect(input.disabled).toBe(true));

    const refresh = container.querySelector<HTMLButtonElement>('.ai-retry')!;
    expect(refresh.getAttribute('aria-disabled')).toBe('true');
    fireEvent.click(refresh);
    act(() => {
      useChatControlStore.getState().setInput('又一问');
      useChatControlStore.getState().send();
    });
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(rpc.count('turns.create')).toBe(1);

    fireEvent.click(screen.getByRole('button', { name: '停止回答' }));
    await waitFor(() => expect(input.disabled).toBe(false));
    expect(rpc.calls.find((c) => c.action === 'ai.cancel')!.params).toEqual({ docId: 'd1', convId: 'c1', turnId: 't1' });
    await waitFor(() => expect(rpc.count('turns.list')).toBe(2));
    expect(container.querySelector('.ai-error')).toBeNull();
  });
});

describe('a request beyond the stream limit', () => {
  it('waits, shown as waiting; stopping it leaves the queue without calling the provider or the service', async () => {
    const busy = [chatStreams.enter(), chatStreams.enter(), chatStreams.enter()];
    const rpc = fakeRpc({
      'conversations.list': () => [{ id: 'c1', type: 'casual', timeCreated: '2026-01-01T00:00:00Z' }],
      'turns.list': () => [makeTurn('t0', 'c1')],
      'turns.create': () => makeTurn('t1', 'c1', 0),
      'ai.cancel': () => ({ cancelled: true }),
    });
    const fetchMock = stubChat('finished');
    try {
      const { container } = render(<AiPanel {...baseProps} editingAttachmentId={null} currentDraftId="" />);
      await screen.findByText('answer t0-a0');
      const input = container.querySelector('textarea')!;
      fireEvent.change(input, { target: { value: '再说说' } });
      fireEvent.keyDown(input, { key: 'Enter' });
      expect(await screen.findByText('排队中…')).toBeTruthy();
      expect(chatStreams.counts.waiting).toBe(1);

      fireEvent.click(screen.getByRole('button', { name: '停止回答' }));
      await waitFor(() => expect(screen.queryByText('排队中…')).toBeNull());
      expect(chatStreams.counts).toEqual({ running: 3, waiting: 0 });
      expect(fetchMock).not.toHaveBeenCalled();
      expect(rpc.count('ai.cancel')).toBe(0);

      // A slot that frees lets the next question stream at once.
      busy.pop()!.send('finish');
      fireEvent.change(input, { target: { value: '再问' } });
      fireEvent.keyDown(input, { key: 'Enter' });
      await waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(1));
      expect(screen.queryByText('排队中…')).toBeNull();
    } finally {
      for (const ticket of busy) ticket.send('finish');
    }
  });
});

describe('a question whose request fails before it is stored', () => {
  it.each([
    ['the conversation cannot be created', { 'conversations.create': () => Promise.reject(new Error('服务不可用')) }],
    ['the turn cannot be created', { 'turns.create': () => Promise.reject(new Error('服务不可用')) }],
  ])('goes back into the box when %s', async (_name, failing) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const rpc = fakeRpc({
      'conversations.list': () => [],
      'conversations.create': () => ({ id: 'c1', type: 'casual', timeCreated: '2026-01-01T00:00:00Z' }),
      'turns.list': () => [],
      ...failing,
    });
    const fetchMock = stubChat('finished');
    const { container } = render(<AiPanel {...baseProps} editingAttachmentId={null} currentDraftId="" />);
    const input = container.querySelector('textarea')!;
    fireEvent.change(input, { target: { value: '这一章节奏太慢吗？ ' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    await waitFor(() => expect(container.querySelector('.ai-error')).not.toBeNull());
    await waitFor(() => expect(useChatControlStore.getState().input).toBe('这一章节奏太慢吗？ '));
    expect(fetchMock).not.toHaveBeenCalled();
    rpc.restore();
  });
});
