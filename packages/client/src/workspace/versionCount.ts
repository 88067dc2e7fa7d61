import { charCount } from '../core/ui/utils';
import type { Version } from './types';

// Versions never change once saved, so a count is worked out once per version object.
const countCache = new WeakMap<Version, number>();

/** The character count of a version's text, worked out once. */
export function versionCount(version: Version | undefined): number {
  if (!version) return 0;
  let n = countCache.get(version);
  if (n === undefined) {
    n = charCount(version.content);
    countCache.set(version, n);
  }
  return n;
}
