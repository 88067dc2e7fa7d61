import type { Version } from '../types';

export interface VersionWindow {
  list: Version[];
  hasMore: boolean;
}

/**
 * Turns the reply of a `limit` (pageSize + 1) version list into what the editor holds: at most
 * `pageSize` newest versions, plus the current one when the service appended it after them
 * because it is older. The extra row of the request is what tells whether more exist.
 */
export function splitPage(versions: Version[], pageSize: number, currentId: string): VersionWindow {
  const pinned = currentId !== '' && versions.findIndex((v) => v.id === currentId) >= pageSize;
  const base = pinned ? versions.slice(0, -1) : versions;
  const hasMore = base.length > pageSize;
  const shown = hasMore ? base.slice(0, pageSize) : base;
  return { list: pinned ? [...shown, versions[versions.length - 1]] : shown, hasMore };
}

/** First page of versions: five shown, the sixth only tells that more exist. */
export const VERSION_PAGE_SIZE = 5;
export const VERSION_PAGE_LIMIT = VERSION_PAGE_SIZE + 1;
