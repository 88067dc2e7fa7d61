import { describe, expect, it } from 'vitest';
import type { Version } from '../types';
import { openingText } from './openingText';

const v = (id: string, content: string): Version => ({ id, content, timeCreated: '2026-01-01T00:00:00.000Z' });
const v1 = v('v1', 'first');
const v2 = v('v2', 'first, more');
const snap = (content: string, baseVersionId: string) => ({ content, baseVersionId, updatedAt: '2020-01-01T00:00:00.000Z' });

describe('text shown when a target opens', () => {
  it.each([
    ['no snapshot', v2, [v2, v1], null, { kind: 'base', dropSnapshot: false }],
    ['typed on the current version', v1, [v1], snap('first, typed', 'v1'), { kind: 'restore', text: 'first, typed', typedOn: 'v1' }],
    // The version was made by a save that ran while the writer kept typing: the typed text is newer.
    ['typed during a slow save', v2, [v2, v1], snap('first, more and more', 'v1'), { kind: 'restore', text: 'first, more and more', typedOn: 'v1' }],
    ['its text was saved since', v2, [v2, v1], snap('first, more', 'v1'), { kind: 'base', dropSnapshot: true }],
    ['back to an older stored text, typed on the current one', v2, [v2, v1], snap('first', 'v2'), { kind: 'restore', text: 'first', typedOn: 'v2' }],
    ['equal to the current text', v2, [v2, v1], snap('first, more', 'v2'), { kind: 'base', dropSnapshot: false }],
    ['typed before any version', undefined, [], snap('opening', ''), { kind: 'restore', text: 'opening', typedOn: '' }],
  ] as const)('%s', (_name, current, held, snapshot, expected) => {
    expect(openingText(current?.content ?? '', current, held, snapshot)).toEqual(expected);
  });
});
