import type { SearchHit } from './searchTypes';

export interface HitGroup {
  /** The chapter id, or "" for the attachments. */
  key: string;
  /** The chapter title; attachments have none, the view names them. */
  title: string;
  hits: SearchHit[];
}

/** Hits in reply order (attachments, then chapters in order), one group per chapter. */
export function groupHits(hits: SearchHit[]): HitGroup[] {
  const groups: HitGroup[] = [];
  const byKey = new Map<string, HitGroup>();
  for (const hit of hits) {
    const key = hit.kind === 'attachment' ? '' : (hit.chapterId ?? '');
    let group = byKey.get(key);
    if (!group) {
      group = { key, title: hit.kind === 'attachment' ? '' : (hit.chapterTitle ?? ''), hits: [] };
      byKey.set(key, group);
      groups.push(group);
    }
    group.hits.push(hit);
  }
  return groups;
}
