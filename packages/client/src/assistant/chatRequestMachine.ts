// The life of one chat request. Browsers open at most six connections to one host and every
// running stream holds one, so requests beyond a few wait their turn instead of starving the
// editor's saves; a request therefore starts queued.
export type ChatPhase = 'queued' | 'streaming' | 'stopped' | 'failed' | 'done';

/** slotFree: a stream slot was given to it; stop: the writer stopped it; fail / finish: the stream ended. */
export type ChatEvent = 'slotFree' | 'stop' | 'fail' | 'finish';

const transitions: Record<ChatPhase, Partial<Record<ChatEvent, ChatPhase>>> = {
  queued: { slotFree: 'streaming', stop: 'stopped', fail: 'failed' },
  streaming: { stop: 'stopped', fail: 'failed', finish: 'done' },
  stopped: {},
  failed: {},
  done: {},
};

/** The phase after `event`; an event that does not apply (a late finish after a stop) changes nothing. */
export function nextPhase(phase: ChatPhase, event: ChatEvent): ChatPhase {
  return transitions[phase][event] ?? phase;
}

export function isFinal(phase: ChatPhase): boolean {
  return phase === 'stopped' || phase === 'failed' || phase === 'done';
}
