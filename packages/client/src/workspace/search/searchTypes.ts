import { client } from '../../core/rpc';

export interface SearchSnippet {
  before: string;
  match: string;
  after: string;
  cutBefore: boolean;
  cutAfter: boolean;
}

/** One paragraph or attachment whose current text holds the query. */
export interface SearchHit {
  kind: 'paragraph' | 'attachment';
  docId: string;
  docTitle: string;
  chapterId?: string;
  chapterTitle?: string;
  paragraphId?: string;
  paragraphName?: string;
  paragraphNumber?: number;
  attachmentId?: string;
  attachmentType?: string;
  attachmentName?: string;
  snippet: SearchSnippet;
  /** First match in the whole text, in UTF-16 units as the text box counts. */
  offset: number;
  length: number;
  matchCount: number;
  /** The version whose text was searched; a replace only changes that version's text. */
  versionId: string;
}

export interface SearchReply {
  hits: SearchHit[];
  /** The limit cut the list. */
  more: boolean;
}

export const SEARCH_LIMIT = 100;

/** Off by default: Latin letters match in either case, and inside longer words. */
export interface MatchOptions {
  matchCase: boolean;
  wholeWord: boolean;
}

export const DEFAULT_MATCH: MatchOptions = { matchCase: false, wholeWord: false };

export function searchManuscript(docId: string, query: string, options: MatchOptions = DEFAULT_MATCH): Promise<SearchReply> {
  return client.rpc<SearchReply>('search.query', { docId, query, limit: SEARCH_LIMIT, ...options });
}
