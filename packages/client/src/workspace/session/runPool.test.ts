import { describe, expect, it } from 'vitest';
import { runPool } from './runPool';

const tick = () => new Promise((r) => setTimeout(r, 1));

describe('runPool', () => {
  it('runs every item, never more than the limit at once, in queue order', async () => {
    let running = 0;
    let peak = 0;
    const started: number[] = [];
    await runPool(
      Array.from({ length: 12 }, (_, i) => i),
      async (i) => {
        started.push(i);
        running++;
        peak = Math.max(peak, running);
        await tick();
        running--;
      },
      5,
    );
    expect(peak).toBe(5);
    expect(started).toEqual([...Array(12).keys()]);
  });

  it('rejects with the first failure', async () => {
    const done: number[] = [];
    const run = runPool([1, 2, 3, 4], async (i) => {
      await tick();
      if (i === 2) throw new Error('item 2 failed');
      done.push(i);
    }, 2);
    await expect(run).rejects.toThrow('item 2 failed');
  });

  it('resolves at once for no items', async () => {
    await expect(runPool([], async () => {})).resolves.toBeUndefined();
  });
});
