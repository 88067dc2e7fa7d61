import { eventBus } from './bus';
import { getStorage, setStorage } from './storage';

describe('storage', () => {
  it.each([
    ['a number stays a number', 42, 42],
    ['a text stays a text', 'dark', 'dark'],
    ['an object stays an object', { a: [1, 2] }, { a: [1, 2] }],
    ['0 reads back as nothing', 0, null],
    ['false reads back as nothing', false, null],
    ['empty text reads back as nothing', '', null],
  ])('%s', (_name, value, expected) => {
    setStorage('k', value);
    expect(JSON.parse(localStorage.getItem('k')!)).toEqual({ data: value });
    expect(getStorage('k')).toEqual(expected);
  });

  it.each([
    ['a bare number written by another program', '480'],
    ['text that is not JSON', '{oops'],
    ['an object without data', '{"value":1}'],
  ])('reads %s as nothing', (_name, raw) => {
    localStorage.setItem('k', raw);
    expect(getStorage('k')).toBeNull();
  });

  it('swallows a failing write and a failing read', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('SecurityError');
    });
    expect(() => setStorage('k', 1)).not.toThrow();
    expect(getStorage('k')).toBeNull();
  });
});

describe('eventBus', () => {
  it('calls handlers in order and keeps going after one throws', () => {
    const calls: string[] = [];
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const offA = eventBus.on('doc:changed', () => {
      calls.push('a');
      throw new Error('boom');
    });
    const offB = eventBus.on('doc:changed', (p) => calls.push(`b:${p.docId}`));
    eventBus.emit('doc:changed', { docId: 'd1' });
    expect(calls).toEqual(['a', 'b:d1']);
    expect(error).toHaveBeenCalledWith('[bus] handler error for "doc:changed"', expect.any(Error));
    offA();
    offB();
  });

  it('keeps one entry for a handler added twice and ignores unknown removals', () => {
    const h = vi.fn();
    eventBus.on('x:y', h);
    eventBus.on('x:y', h);
    eventBus.off('nothing:here', h);
    eventBus.emit('x:y', 1);
    expect(h).toHaveBeenCalledTimes(1);
    eventBus.off('x:y', h);
    eventBus.emit('x:y', 2);
    expect(h).toHaveBeenCalledTimes(1);
  });

  it('works on a snapshot: a handler removed during an emit still runs then, not after', () => {
    const second = vi.fn();
    const added = vi.fn();
    const offFirst = eventBus.on('e:v', () => {
      eventBus.off('e:v', second);
      eventBus.on('e:v', added);
    });
    eventBus.on('e:v', second);
    eventBus.emit('e:v');
    expect(second).toHaveBeenCalledTimes(1);
    expect(added).not.toHaveBeenCalled();
    offFirst();
    eventBus.emit('e:v');
    expect(second).toHaveBeenCalledTimes(1);
    expect(added).toHaveBeenCalledTimes(1);
    eventBus.off('e:v', added);
  });
});
