// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NETWORK_ERROR } from '../../core/rpc';
import { setStorage } from '../../core/storage';
import { fakeRpc } from '../testing/fakeRpc';
import { fakeSnapshots } from '../testing/fakeSnapshots';
import { getLastView, LAST_VIEW_KEY, readMap, saveLastView } from './lastView';
import { FALLBACK_KEY, locallyKept } from './snapshotFallback';
import {
  clearDraftSnapshot,
  getDraftSnapshot,
  loadDraftSnapshots,
  resetHeldSnapshots,
  saveDraftSnapshot,
  targetKeyOf,
  targetParams,
} from './snapshots';

const unreachable = () => {
  const err = new Error('network');
  err.name = NETWORK_ERROR;
  return Promise.reject(err);
};

let service: ReturnType<typeof fakeSnapshots>;
let rpc: ReturnType<typeof fakeRpc>;
beforeEach(() => {
  localStorage.clear();
  resetHeldSnapshots();
  service = fakeSnapshots(() => 'c1');
  rpc = fakeRpc({ ...service.handlers });
});
afterEach(() => {
  rpc.restore();
  vi.restoreAllMocks();
});

describe('unsaved text kept by the service', () => {
  it('puts, reads back by target key and drops', async () => {
    await saveDraftSnapshot('d1', 'p:c1/p1', 'typed', 'v1');
    await saveDraftSnapshot('d1', 'a:outline', 'plot twist', '');
    expect(rpc.calls[0]).toEqual({ action: 'snapshots.put', params: { docId: 'd1', paragraphId: 'p1', content: 'typed', baseVersionId: 'v1' } });

    resetHeldSnapshots();
    await loadDraftSnapshots('d1');
    expect(getDraftSnapshot('d1', 'p:c1/p1')).toMatchObject({ content: 'typed', baseVersionId: 'v1' });
    expect(getDraftSnapshot('d1', 'a:outline')?.content).toBe('plot twist');

    await clearDraftSnapshot('d1', 'p:c1/p1');
    expect(getDraftSnapshot('d1', 'p:c1/p1')).toBeNull();
    expect([...service.stored.keys()]).toEqual(['a:outline']);
  });

  it('keeps the text in local storage only while the service cannot be reached, and moves it there at the next start', async () => {
    rpc.handlers['snapshots.put'] = unreachable;
    await saveDraftSnapshot('d1', 'p:c1/p1', 'written offline', 'v1');
    expect(locallyKept()).toEqual([{ docId: 'd1', key: 'p:c1/p1', snapshot: { content: 'written offline', baseVersionId: 'v1' } }]);

    // The next start: the service answers again.
    rpc.handlers['snapshots.put'] = service.handlers['snapshots.put'];
    resetHeldSnapshots();
    await loadDraftSnapshots('d1');
    expect(service.stored.get('p:p1')).toEqual({ content: 'written offline', baseVersionId: 'v1' });
    expect(getDraftSnapshot('d1', 'p:c1/p1')?.content).toBe('written offline');
    expect(locallyKept()).toEqual([]);
  });

  it('a later successful write forgets the local copy, so an older text never comes back over it', async () => {
    rpc.handlers['snapshots.put'] = unreachable;
    await saveDraftSnapshot('d1', 'p:c1/p1', 'older', 'v1');
    rpc.handlers['snapshots.put'] = service.handlers['snapshots.put'];
    await saveDraftSnapshot('d1', 'p:c1/p1', 'newer', 'v1');
    expect(locallyKept()).toEqual([]);
  });

  it('moves entries of the old local format and drops those the service refuses for good', async () => {
    setStorage(FALLBACK_KEY, JSON.stringify({ d1: { 'p:c1/p1': { content: 'old format', updatedAt: 5 }, 'p:c1/gone': { content: 'x' } } }));
    rpc.handlers['snapshots.put'] = (p) => {
      if (p.paragraphId === 'gone') return Promise.reject(new Error('段落不存在或已被删除，请刷新后重试'));
      return service.handlers['snapshots.put'](p);
    };
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await loadDraftSnapshots('d1');
    expect(service.stored.get('p:p1')).toEqual({ content: 'old format', baseVersionId: '' });
    expect(locallyKept()).toEqual([]);
  });

  it('rejects when neither the service nor local storage takes the text', async () => {
    rpc.handlers['snapshots.put'] = unreachable;
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('quota', 'QuotaExceededError');
    });
    await expect(saveDraftSnapshot('d1', 'p:c1/p1', 'nowhere', 'v1')).rejects.toThrow();
  });

  it.each([
    ['p:c1/p1', { paragraphId: 'p1' }],
    ['a:outline', { type: 'outline' }],
    ['', null],
    ['p:c1/', null],
    ['a:', null],
  ] as const)('names the target of %j for the service', (key, params) => {
    expect(targetParams(key)).toEqual(params);
  });

  it('names targets by view', () => {
    expect(targetKeyOf({ chapterId: 'c', paragraphId: 'p' }, null)).toBe('p:c/p');
    expect(targetKeyOf(null, 'notes')).toBe('a:notes');
    expect(targetKeyOf(null, null)).toBe('');
  });
});

describe('last view', () => {
  it('keeps one view per article', () => {
    saveLastView('d1', { type: 'chapter', chapterId: 'c1' });
    saveLastView('d2', { type: 'fulltext' });
    saveLastView('d1', { type: 'paragraph', chapterId: 'c1', paragraphId: 'p1' });
    expect(getLastView('d1')).toEqual({ type: 'paragraph', chapterId: 'c1', paragraphId: 'p1' });
    expect(getLastView('d2')).toEqual({ type: 'fulltext' });
    expect(getLastView('d3')).toBeNull();
    expect(Object.keys(readMap(LAST_VIEW_KEY))).toEqual(['d1', 'd2']);
  });

  it.each([
    ['not JSON', 'not json {'],
    ['an array', '[1,2]'],
    ['a number', '42'],
  ])('reads a stored value that is %s as no view', (_name, text) => {
    setStorage(LAST_VIEW_KEY, text);
    expect(getLastView('d1')).toBeNull();
  });
});
