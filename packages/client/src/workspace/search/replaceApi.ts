import { client } from '../../core/rpc';
import { useAttachmentStore } from '../stores/attachmentStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import type { Version } from '../types';
import type { ReplaceTarget } from './replacePlan';
import type { MatchOptions } from './searchTypes';

export interface ReplacedTarget {
  id: string;
  kind: 'paragraph' | 'attachment';
  chapterId?: string;
  type?: string;
  count: number;
  /** The new current version of the place. */
  version: Version;
}

export interface ReplaceReply {
  replaced: number;
  targets: ReplacedTarget[];
  /** Places changed or deleted since the search; the service left them alone. */
  skipped: { id: string; kind: string; reason: string }[];
}

export function replaceInManuscript(
  docId: string,
  query: string,
  replacement: string,
  targets: ReplaceTarget[],
  options: MatchOptions,
): Promise<ReplaceReply> {
  return client.rpc<ReplaceReply>('search.replace', { docId, query, replacement, targets, ...options });
}

/** The stores take the new versions, so the outline's counts and an open editor follow. */
export function applyReplaced(docId: string, reply: ReplaceReply): void {
  for (const t of reply.targets) {
    if (t.kind === 'paragraph' && t.chapterId) {
      useParagraphDraftStore.getState().versionAdded(docId, t.chapterId, t.id, t.version);
    } else if (t.kind === 'attachment' && t.type) {
      useAttachmentStore.getState().versionAdded(docId, t.type, t.version);
    }
  }
}
