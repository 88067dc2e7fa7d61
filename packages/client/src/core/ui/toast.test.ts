import { getToast, showErrorToast, showToast, subscribeToast } from './toast';

describe('toast', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    showToast('reset', 1);
    vi.runAllTimers();
    vi.useRealTimers();
  });

  it('trims the message and ignores a blank one, leaving the current toast', () => {
    showToast('  saved  ');
    const first = getToast();
    expect(first).toMatchObject({ message: 'saved', kind: 'info', duration: 2000 });
    showToast('   ');
    showErrorToast(undefined);
    expect(getToast()).toBe(first);
  });

  it('hides after its duration; an error toast with 0 stays until replaced', () => {
    showToast('a');
    vi.advanceTimersByTime(1999);
    expect(getToast()?.message).toBe('a');
    vi.advanceTimersByTime(1);
    expect(getToast()).toBeNull();

    showErrorToast('stuck', 0);
    vi.advanceTimersByTime(60000);
    expect(getToast()).toMatchObject({ message: 'stuck', kind: 'error' });
  });

  it('a newer toast replaces the old one at once and gets its own full duration', () => {
    showToast('old', 2000);
    vi.advanceTimersByTime(1500);
    showErrorToast('new');
    const id = getToast()!.id;
    vi.advanceTimersByTime(1000); // the old timer would have fired here
    expect(getToast()).toMatchObject({ id, message: 'new' });
    vi.advanceTimersByTime(2000);
    expect(getToast()).toBeNull();
  });

  it('ids increase by one and a throwing listener does not stop the others', () => {
    const good = vi.fn();
    const offBad = subscribeToast(() => {
      throw new Error('bad listener');
    });
    const offGood = subscribeToast(good);
    showToast('one');
    const id = getToast()!.id;
    showToast('two');
    expect(getToast()!.id).toBe(id + 1);
    expect(good).toHaveBeenCalledTimes(2);
    offBad();
    offGood();
  });
});
