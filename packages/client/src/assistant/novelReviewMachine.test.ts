import { initialNovelState, novelReducer, type NovelEvent, type NovelPlan, type NovelState } from './novelReviewMachine';

const unit = (chapter: number, part = 0, parts = 1) => ({
  chapterId: `c${chapter}`,
  chapter,
  title: `第${chapter}章`,
  part,
  parts,
  chars: 1000,
  cached: false,
});
const plan: NovelPlan = {
  fullChars: 90000,
  budget: 60000,
  fits: false,
  cutChars: 30000,
  chapters: 2,
  passes: 3,
  unread: 3,
  requests: 4,
  chars: 95000,
  units: [unit(1), unit(2, 0, 2), unit(2, 1, 2)],
};

const run = (events: NovelEvent[]): NovelState => events.reduce(novelReducer, initialNovelState);
const E = {
  estimate: { type: 'estimate' },
  planned: { type: 'planned', plan },
  confirm: { type: 'confirm' },
  read: { type: 'chapterRead' },
  fail: { type: 'chapterFailed', error: 'bad reply' },
  stop: { type: 'stop' },
  retry: { type: 'retry' },
  finalDone: { type: 'finalDone' },
  finalFailed: { type: 'finalFailed', error: 'provider down' },
  cancel: { type: 'cancel' },
  dismiss: { type: 'dismiss' },
} satisfies Record<string, NovelEvent>;

describe('the whole-novel review machine', () => {
  it.each<[string, NovelEvent[], Partial<NovelState>]>([
    ['nothing starts without confirmation', [E.estimate, E.planned], { phase: 'confirming', index: 0 }],
    ['cancelling the estimate sends nothing', [E.estimate, E.planned, E.cancel, E.read], { phase: 'idle' }],
    ['reading goes unit by unit', [E.estimate, E.planned, E.confirm, E.read], { phase: 'reading', index: 1 }],
    ['the last unit leads to the final pass', [E.estimate, E.planned, E.confirm, E.read, E.read, E.read], { phase: 'final' }],
    ['the final pass ends the run', [E.estimate, E.planned, E.confirm, E.read, E.read, E.read, E.finalDone], { phase: 'done' }],
    ['a stop keeps where it stopped', [E.estimate, E.planned, E.confirm, E.read, E.stop], { phase: 'stopped', index: 1 }],
    ['a reply after the stop changes nothing', [E.estimate, E.planned, E.confirm, E.stop, E.read, E.fail], { phase: 'stopped', index: 0 }],
    ['resuming estimates again', [E.estimate, E.planned, E.confirm, E.stop, E.estimate], { phase: 'estimating', index: 0 }],
    ['a failed chapter keeps its error', [E.estimate, E.planned, E.confirm, E.read, E.fail], { phase: 'failed', index: 1, error: 'bad reply' }],
    ['a retry reads the failed chapter again', [E.estimate, E.planned, E.confirm, E.read, E.fail, E.retry], { phase: 'reading', index: 1, error: '' }],
    ['a failed final pass is retried as a final pass', [E.estimate, E.planned, E.confirm, E.read, E.read, E.read, E.finalFailed, E.retry], { phase: 'final' }],
    ['a failed estimate is retried as an estimate', [E.estimate, { type: 'planFailed', error: 'offline' }, E.retry], { phase: 'estimating' }],
    [
      'a chapter gone since the estimate cannot be read again: the retry is a new estimate',
      [E.estimate, E.planned, E.confirm, E.read, { type: 'chapterFailed', error: 'gone', gone: true }, E.retry],
      { phase: 'estimating', index: 0, failedIn: null },
    ],
    ['confirming twice does not restart', [E.estimate, E.planned, E.confirm, E.read, E.confirm], { phase: 'reading', index: 1 }],
    ['a run cannot be dismissed while it reads', [E.estimate, E.planned, E.confirm, E.dismiss], { phase: 'reading' }],
    ['a finished run is dismissed', [E.estimate, E.planned, E.confirm, E.read, E.read, E.read, E.finalDone, E.dismiss], { phase: 'idle' }],
  ])('%s', (_name, events, expected) => {
    expect(run(events)).toMatchObject(expected);
  });

  it('an empty article cannot be confirmed', () => {
    const empty = { ...plan, units: [], passes: 0, unread: 0, requests: 0 };
    expect(run([E.estimate, { type: 'planned', plan: empty }, E.confirm]).phase).toBe('confirming');
  });
});
