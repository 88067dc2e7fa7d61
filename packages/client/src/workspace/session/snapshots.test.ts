// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { setStorage } from '../../core/storage';
import {
  clearDraftSnapshot,
  getDraftSnapshot,
  getLastView,
  LAST_VIEW_KEY,
  readMap,
  saveDraftSnapshot,
  saveLastView,
  SNAPSHOTS_KEY,
  targetKeyOf,
} from './snapshots';

beforeEach(() => localStorage.clear());

describe('draft snapshots', () => {
  it('stores, replaces and removes per article and target', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1000);
    saveDraftSnapshot('d1', 'p:c/p', 'first');
    saveDraftSnapshot('d1', 'a:notes', 'notes');
    saveDraftSnapshot('d1', 'p:c/p', 'second');
    expect(getDraftSnapshot('d1', 'p:c/p')).toEqual({ content: 'second', updatedAt: 1000 });

    clearDraftSnapshot('d1', 'p:c/p');
    expect(getDraftSnapshot('d1', 'p:c/p')).toBeNull();
    clearDraftSnapshot('d1', 'a:notes');
    // An article left without snapshots leaves the map.
    expect(readMap(SNAPSHOTS_KEY)).toEqual({});
    vi.restoreAllMocks();
  });

  it('writes nothing when clearing for an article without snapshots', () => {
    const write = vi.spyOn(Storage.prototype, 'setItem');
    clearDraftSnapshot('nobody', 'p:c/p');
    expect(write).not.toHaveBeenCalled();
    write.mockRestore();
  });

  it.each([
    ['not JSON', 'not json {'],
    ['an array', '[1,2]'],
    ['a number', '42'],
  ])('reads a stored value that is %s as the empty map', (_name, text) => {
    setStorage(SNAPSHOTS_KEY, text);
    expect(getDraftSnapshot('d1', 'p:c/p')).toBeNull();
    saveDraftSnapshot('d1', 'p:c/p', 'x');
    expect(getDraftSnapshot('d1', 'p:c/p')?.content).toBe('x');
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
});
