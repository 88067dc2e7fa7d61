import { describe, expect, it } from 'vitest';
import { splitPage } from './splitPage';

const v = (id: string) => ({ id, content: id, timeCreated: id });
const ids = (n: number, extra: string[] = []) => [...Array.from({ length: n }, (_, i) => `v${i}`), ...extra].map(v);

describe('splitPage on a limit-6 reply', () => {
  it.each([
    ['6 without the current one', ids(6), 'X', ['v0', 'v1', 'v2', 'v3', 'v4'], true],
    ['4 versions', ids(4), 'X', ['v0', 'v1', 'v2', 'v3'], false],
    ['7 ending in the current one', ids(6, ['X']), 'X', ['v0', 'v1', 'v2', 'v3', 'v4', 'X'], true],
    ['6 ending in the current one', ids(5, ['X']), 'X', ['v0', 'v1', 'v2', 'v3', 'v4', 'X'], false],
    ['6 with no current version', ids(6), '', ['v0', 'v1', 'v2', 'v3', 'v4'], true],
    ['the current one among the newest', ids(6), 'v2', ['v0', 'v1', 'v2', 'v3', 'v4'], true],
  ])('%s', (_name, versions, current, expected, hasMore) => {
    const page = splitPage(versions, 5, current);
    expect(page.list.map((x) => x.id)).toEqual(expected);
    expect(page.hasMore).toBe(hasMore);
  });
});
