import { nextPhase, type ChatEvent, type ChatPhase } from './chatRequestMachine';
import { StreamQueue } from './streamQueue';

describe('chat request phases', () => {
  it.each<[ChatPhase, ChatEvent, ChatPhase]>([
    ['queued', 'slotFree', 'streaming'],
    ['queued', 'stop', 'stopped'],
    ['queued', 'fail', 'failed'],
    ['queued', 'finish', 'queued'],
    ['streaming', 'finish', 'done'],
    ['streaming', 'fail', 'failed'],
    ['streaming', 'stop', 'stopped'],
    ['streaming', 'slotFree', 'streaming'],
    ['stopped', 'finish', 'stopped'],
    ['stopped', 'slotFree', 'stopped'],
    ['failed', 'stop', 'failed'],
    ['done', 'fail', 'done'],
  ])('%s + %s -> %s', (phase, event, next) => {
    expect(nextPhase(phase, event)).toBe(next);
  });
});

describe('StreamQueue', () => {
  it('runs at most the limit at once; the others start in order as slots free', async () => {
    const queue = new StreamQueue(3);
    const tickets = Array.from({ length: 5 }, () => queue.enter());
    expect(tickets.map((t) => t.phase)).toEqual(['streaming', 'streaming', 'streaming', 'queued', 'queued']);
    expect(queue.counts).toEqual({ running: 3, waiting: 2 });

    tickets[1].send('finish');
    await tickets[3].started;
    expect(tickets.map((t) => t.phase)).toEqual(['streaming', 'done', 'streaming', 'streaming', 'queued']);

    tickets[0].send('fail');
    expect(tickets[4].phase).toBe('streaming');
    tickets[0].send('finish'); // a late end changes nothing and frees nothing twice
    expect(queue.counts).toEqual({ running: 3, waiting: 0 });
  });

  it('stopping a waiting request removes it from the queue and fails its start with an AbortError', async () => {
    const queue = new StreamQueue(1);
    const first = queue.enter();
    const controller = new AbortController();
    const phases: ChatPhase[] = [];
    const waiting = queue.enter(controller.signal, (p) => phases.push(p));
    const third = queue.enter();
    controller.abort();
    await expect(waiting.started).rejects.toMatchObject({ name: 'AbortError' });
    expect(phases).toEqual(['stopped']);
    expect(queue.counts).toEqual({ running: 1, waiting: 1 });

    first.send('stop');
    await third.started;
    expect(third.phase).toBe('streaming');
    expect(queue.counts).toEqual({ running: 1, waiting: 0 });
  });

  it('a request entered with a signal already aborted never takes a slot', async () => {
    const queue = new StreamQueue(1);
    const controller = new AbortController();
    controller.abort();
    const ticket = queue.enter(controller.signal);
    expect(ticket.phase).toBe('stopped');
    await expect(ticket.started).rejects.toMatchObject({ name: 'AbortError' });
    expect(queue.counts).toEqual({ running: 0, waiting: 0 });
  });
});
