import type { Version } from '../types';

export interface VersionWindow {
  list: Version[];
  hasMore: boolean;
}

/** A version list as the service sends it, or with its own has-more answer. */
export type VersionListReply = Version[] | { versions: Version[]; hasMore?: boolean };

/** The versions of a list reply, whichever form it came in. */
export function versionsOf(reply: VersionListReply): Version[] {
  return Array.isArray(reply) ? reply : reply.versions;
}

/**
 * Turns the reply of a `limit` (pageSize + 1) version list into what the editor holds: at most
 * `pageSize` newest versions, plus the current one after them when it is older. A reply that
 * fills the limit may hide older versions, so it always offers more; that includes the case
 * where the current version is the last row of the limit, where the reply alone cannot tell
 * whether the history ends there.
 */
export function splitPage(reply: VersionListReply, pageSize: number, currentId: string): VersionWindow {
  const raw = versionsOf(reply);
  const seen = new Set<string>();
  const versions = raw.filter((v) => !seen.has(v.id) && seen.add(v.id));
  const at = currentId === '' ? -1 : versions.findIndex((v) => v.id === currentId);
  const pinned = at >= pageSize ? versions[at] : undefined;
  const newest = versions.filter((v) => v !== pinned).slice(0, pageSize);
  const hasMore = Array.isArray(reply) || reply.hasMore === undefined ? versions.length > pageSize : reply.hasMore;
  return { list: pinned ? [...newest, pinned] : newest, hasMore };
}

/** First page of versions: five shown, the sixth only tells that more exist. */
export const VERSION_PAGE_SIZE = 5;
export const VERSION_PAGE_LIMIT = VERSION_PAGE_SIZE + 1;
