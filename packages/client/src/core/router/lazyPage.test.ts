import { describe, expect, it, vi } from 'vitest';
import { lazyPage } from './lazyPage';

const Page = () => null;

describe('lazyPage', () => {
  it('fetches the code once and hands the component out without suspending afterwards', async () => {
    const importer = vi.fn(async () => ({ default: Page }));
    const page = lazyPage(importer);
    expect(page.loaded()).toBeUndefined();
    await Promise.all([page.load(), page.load()]);
    await page.load();
    expect(importer).toHaveBeenCalledTimes(1);
    expect(page.loaded()).toBe(Page);
  });

  it('tries again after a failed fetch', async () => {
    const importer = vi
      .fn<() => Promise<{ default: typeof Page }>>()
      .mockRejectedValueOnce(new Error('offline'))
      .mockResolvedValueOnce({ default: Page });
    const page = lazyPage(importer);
    await expect(page.load()).rejects.toThrow('offline');
    expect(page.loaded()).toBeUndefined();
    await page.load();
    expect(page.loaded()).toBe(Page);
    expect(importer).toHaveBeenCalledTimes(2);
  });
});
