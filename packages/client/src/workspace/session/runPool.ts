/**
 * Runs `worker` over `items` with at most `limit` running at once. Rejects with the first
 * failure; workers already running finish their current item but take no new one.
 */
export async function runPool<T>(items: readonly T[], worker: (item: T) => Promise<unknown>, limit = 5): Promise<void> {
  const queue = [...items];
  let failed = false;
  const runWorker = async () => {
    while (queue.length > 0 && !failed) {
      const item = queue.shift() as T;
      try {
        await worker(item);
      } catch (err) {
        failed = true;
        throw err;
      }
    }
  };
  const workers = Array.from({ length: Math.min(limit, queue.length) }, runWorker);
  await Promise.all(workers);
}
