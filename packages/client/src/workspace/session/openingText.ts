import type { Version } from '../types';
import type { DraftSnapshot } from './snapshots';

export type OpeningText = { kind: 'restore'; text: string; typedOn: string } | { kind: 'base'; dropSnapshot: boolean };

/**
 * What an opened target shows. A snapshot is obsolete when the version it was typed on is no
 * longer the current one and its text is stored as a version (it was saved since); otherwise
 * a snapshot that differs from the current text comes back, still on the version it was typed
 * on. Clocks play no part: text typed during a slow save is newer than the version that save
 * made, whatever the times say.
 */
export function openingText(
  base: string,
  current: Version | undefined,
  held: readonly Version[],
  snapshot: DraftSnapshot | null,
): OpeningText {
  if (!snapshot) return { kind: 'base', dropSnapshot: false };
  const moved = snapshot.baseVersionId !== (current?.id ?? '');
  if (moved && held.some((v) => v.content === snapshot.content)) return { kind: 'base', dropSnapshot: true };
  if (snapshot.content !== base) return { kind: 'restore', text: snapshot.content, typedOn: snapshot.baseVersionId };
  return { kind: 'base', dropSnapshot: false };
}
