import { afterEach, describe, expect, it, vi } from 'vitest';
import { requestGoHome, setHomeHandler } from './homeRequest';
import * as pageStack from './pageStack';

afterEach(() => vi.restoreAllMocks());

describe('going home', () => {
  it('opens the list at once when no page holds text to protect', () => {
    const reLaunch = vi.spyOn(pageStack, 'reLaunch').mockResolvedValue();
    requestGoHome();
    expect(reLaunch).toHaveBeenCalledWith({ url: '/pages/index/index' });
  });

  it('is handed to the registered page, and not after it unregisters', () => {
    const reLaunch = vi.spyOn(pageStack, 'reLaunch').mockResolvedValue();
    const ask = vi.fn();
    const unregister = setHomeHandler(ask);
    requestGoHome();
    expect(ask).toHaveBeenCalledTimes(1);
    expect(reLaunch).not.toHaveBeenCalled();
    unregister();
    requestGoHome();
    expect(ask).toHaveBeenCalledTimes(1);
    expect(reLaunch).toHaveBeenCalledTimes(1);
  });

  it('an older page going away does not unregister the newer one', () => {
    vi.spyOn(pageStack, 'reLaunch').mockResolvedValue();
    const first = setHomeHandler(vi.fn());
    const second = vi.fn();
    const unregisterSecond = setHomeHandler(second);
    first();
    requestGoHome();
    expect(second).toHaveBeenCalled();
    unregisterSecond();
  });
});
