import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeRpc } from '../workspace/testing/fakeRpc';
import { AiPanel, type AiPanelProps } from './AiPanel';
import { resetConversationStore } from './conversationStore';
import { makeTurn } from './testing/fixtures';

// Each Markdown parse passes its text to react-markdown; recording the texts tells which
// bubbles were drawn again.
const parsed: string[] = [];
vi.mock('react-markdown', () => ({
  default: ({ children }: { children: ReactNode }) => {
    parsed.push(String(children));
    return <>{children}</>;
  },
}));

const props: AiPanelProps = {
  docId: 'd1',
  selection: null,
  reviewContext: '',
  editingAttachmentId: null,
  viewingChapterId: null,
  viewingFullText: false,
  currentDraftId: '',
  autoReview: false,
  onAutoReviewDone: () => {},
};

/** A chat stream that sends a piece whenever the test asks. */
function stubOpenStream() {
  let controller!: ReadableStreamDefaultController<Uint8Array>;
  vi.stubGlobal(
    'fetch',
    vi.fn(async (_url: string, init: RequestInit) => {
      const body = new ReadableStream<Uint8Array>({
        start(c) {
          controller = c;
          init.signal!.addEventListener('abort', () => c.error(new DOMException('aborted', 'AbortError')));
        },
      });
      return new Response(body, { headers: { 'Content-Type': 'text/event-stream' } });
    }),
  );
  return {
    started: () => controller !== undefined,
    send: (content: string) => controller.enqueue(new TextEncoder().encode(`data: ${JSON.stringify({ content })}\n\n`)),
  };
}

afterEach(() => {
  vi.unstubAllGlobals();
  resetConversationStore();
});

describe('a streamed answer under finished turns', () => {
  it('redraws only the streaming bubble, piece after piece', async () => {
    fakeRpc({
      'conversations.list': () => [{ id: 'c1', type: 'casual', timeCreated: '2026-01-01T00:00:00Z' }],
      'turns.list': () => [makeTurn('t0', 'c1'), makeTurn('t1', 'c1', 2), makeTurn('t2', 'c1')],
      'turns.create': () => makeTurn('t3', 'c1', 0),
      'ai.cancel': () => ({ cancelled: true }),
    });
    const stream = stubOpenStream();
    const { container } = render(<AiPanel {...props} />);
    await screen.findByText('answer t2-a0');
    const finished = ['answer t0-a0', 'answer t1-a0', 'answer t1-a1', 'answer t2-a0'];
    expect(finished.every((text) => parsed.includes(text))).toBe(true);

    const input = container.querySelector('textarea')!;
    fireEvent.change(input, { target: { value: '再说说' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    await waitFor(() => expect(stream.started()).toBe(true));
    parsed.length = 0;

    let sent = '';
    for (const piece of ['第一句，', '第二句，', '第三句。']) {
      act(() => stream.send(piece));
      sent += piece;
      await waitFor(() => expect(container.querySelector('.ai-streaming')?.textContent).toContain(sent));
    }

    expect(parsed.filter((text) => finished.includes(text))).toEqual([]);
    expect(parsed).toContain('第一句，第二句，第三句。');
  });
});
