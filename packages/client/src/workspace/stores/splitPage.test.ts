import { describe, expect, it } from 'vitest';
import { splitPage, type VersionListReply } from './splitPage';

const v = (id: string) => ({ id, content: id, timeCreated: id });
const ids = (n: number, extra: string[] = []) => [...Array.from({ length: n }, (_, i) => `v${i}`), ...extra].map(v);

describe('splitPage on a limit-6 reply', () => {
  it.each<[string, VersionListReply, string, string[], boolean]>([
    ['6 without the current one', ids(6), 'X', ['v0', 'v1', 'v2', 'v3', 'v4'], true],
    ['4 versions', ids(4), 'X', ['v0', 'v1', 'v2', 'v3'], false],
    ['7 ending in the current one', ids(6, ['X']), 'X', ['v0', 'v1', 'v2', 'v3', 'v4', 'X'], true],
    // The current version is the 6th newest: older ones may exist, so "…" must stay on offer.
    ['6 ending in the current one', ids(5, ['X']), 'X', ['v0', 'v1', 'v2', 'v3', 'v4', 'X'], true],
    ['the current one sent twice (in the window and appended)', ids(5, ['X', 'X']), 'X', ['v0', 'v1', 'v2', 'v3', 'v4', 'X'], true],
    ['6 with no current version', ids(6), '', ['v0', 'v1', 'v2', 'v3', 'v4'], true],
    ['the current one among the newest', ids(6), 'v2', ['v0', 'v1', 'v2', 'v3', 'v4'], true],
    ['an explicit answer: no more', { versions: ids(5, ['X']), hasMore: false }, 'X', ['v0', 'v1', 'v2', 'v3', 'v4', 'X'], false],
    ['an explicit answer: more', { versions: ids(3), hasMore: true }, 'v0', ['v0', 'v1', 'v2'], true],
  ])('%s', (_name, reply, current, expected, hasMore) => {
    const page = splitPage(reply, 5, current);
    expect(page.list.map((x) => x.id)).toEqual(expected);
    expect(page.hasMore).toBe(hasMore);
  });
});
