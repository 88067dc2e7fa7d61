// At most a few chat streams run at once; the others wait in order of arrival.
import { isFinal, nextPhase, type ChatEvent, type ChatPhase } from './chatRequestMachine';

export const MAX_STREAMS = 3;

export interface StreamTicket {
  readonly phase: ChatPhase;
  /** Resolves once the request may stream; fails with an AbortError when stopped while waiting. */
  readonly started: Promise<void>;
  send(event: Exclude<ChatEvent, 'slotFree'>): void;
}

function abortError(): Error {
  const err = new Error('stopped while waiting for a stream slot');
  err.name = 'AbortError';
  return err;
}

class Ticket implements StreamTicket {
  phase: ChatPhase = 'queued';
  readonly started: Promise<void>;
  resolve!: () => void;
  reject!: (err: Error) => void;

  constructor(
    private readonly queue: StreamQueue,
    private readonly onPhase?: (phase: ChatPhase) => void,
  ) {
    this.started = new Promise<void>((resolve, reject) => {
      this.resolve = resolve;
      this.reject = reject;
    });
    // A stop before the slot comes is awaited by nobody but the caller.
    this.started.catch(() => {});
  }

  apply(event: ChatEvent): void {
    const before = this.phase;
    this.phase = nextPhase(before, event);
    if (this.phase === before) return;
    this.onPhase?.(this.phase);
    if (this.phase === 'streaming') this.resolve();
    else if (before === 'queued') this.reject(abortError());
    if (isFinal(this.phase)) this.queue.release(this, before);
  }

  send(event: Exclude<ChatEvent, 'slotFree'>): void {
    this.apply(event);
  }
}

export class StreamQueue {
  private running = new Set<Ticket>();
  private waiting: Ticket[] = [];

  constructor(private readonly limit = MAX_STREAMS) {}

  /** A new request: streaming at once when a slot is free, else queued. A signal that aborts stops it. */
  enter(signal?: AbortSignal, onPhase?: (phase: ChatPhase) => void): StreamTicket {
    const ticket = new Ticket(this, onPhase);
    this.waiting.push(ticket);
    if (signal) {
      if (signal.aborted) ticket.send('stop');
      else signal.addEventListener('abort', () => ticket.send('stop'), { once: true });
    }
    this.pump();
    return ticket;
  }

  get counts(): { running: number; waiting: number } {
    return { running: this.running.size, waiting: this.waiting.length };
  }

  release(ticket: Ticket, from: ChatPhase): void {
    if (from === 'queued') this.waiting = this.waiting.filter((t) => t !== ticket);
    else this.running.delete(ticket);
    this.pump();
  }

  private pump(): void {
    while (this.running.size < this.limit && this.waiting.length > 0) {
      const next = this.waiting.shift()!;
      this.running.add(next);
      next.apply('slotFree');
    }
  }
}

/** The one queue of the client: the connection limit is per host, whatever panel asks. */
export const chatStreams = new StreamQueue();
