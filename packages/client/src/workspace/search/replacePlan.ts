import type { SearchHit } from './searchTypes';

/** One place a replace may change, as the service takes it. */
export interface ReplaceTarget {
  id: string;
  kind: 'paragraph' | 'attachment';
  versionId: string;
}

export interface ReplacePlan {
  targets: ReplaceTarget[];
  /** The targets' keys as the editor names them, to lock them while the replace runs. */
  keys: string[];
  /** Occurrences in the chosen places, as the search counted them. */
  places: number;
  paragraphs: number;
  attachments: number;
}

/** The hit's paragraph or attachment id; together with its kind it names the place. */
export const hitId = (hit: SearchHit) => (hit.kind === 'attachment' ? hit.attachmentId : hit.paragraphId) ?? '';
export const hitKey = (hit: SearchHit) => `${hit.kind}:${hitId(hit)}`;

/** The snapshot key of the hit's place ("p:<chapter>/<paragraph>" or "a:<type>"). */
export function hitTargetKey(hit: SearchHit): string {
  return hit.kind === 'attachment' ? `a:${hit.attachmentType ?? ''}` : `p:${hit.chapterId ?? ''}/${hit.paragraphId ?? ''}`;
}

/** Every hit whose box is still checked (all are, until the writer unchecks one). */
export function planReplace(hits: SearchHit[], unchecked: ReadonlySet<string>): ReplacePlan {
  const chosen = hits.filter((h) => !unchecked.has(hitKey(h)));
  return {
    targets: chosen.map((h) => ({ id: hitId(h), kind: h.kind, versionId: h.versionId })),
    keys: chosen.map(hitTargetKey),
    places: chosen.reduce((n, h) => n + h.matchCount, 0),
    paragraphs: chosen.filter((h) => h.kind === 'paragraph').length,
    attachments: chosen.filter((h) => h.kind === 'attachment').length,
  };
}

/**
 * The chosen hits whose place holds text the writer has not saved: the one shown in the editor
 * while it is dirty, or one with a snapshot that would come back when it is opened. Replacing
 * there would bury that text under a newer version.
 */
export function unsavedHits(
  hits: SearchHit[],
  unchecked: ReadonlySet<string>,
  dirtyTargetKey: string,
  hasPendingSnapshot: (hit: SearchHit) => boolean,
): SearchHit[] {
  return hits.filter(
    (h) => !unchecked.has(hitKey(h)) && ((dirtyTargetKey !== '' && hitTargetKey(h) === dirtyTargetKey) || hasPendingSnapshot(h)),
  );
}
