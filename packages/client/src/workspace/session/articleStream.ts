// The editor's boot data read as the service writes it: one record per line (the outline,
// then each chapter's paragraphs with their current versions, then the attachments, then an
// end mark), parsed in short tasks so that opening a long article never holds up the page.
// The records are gathered by an explicit state machine into the whole article.
import { t } from '../../core/i18n';
import { StreamRecordError, readLineRecords } from '../../core/lineRecords';
import { NETWORK_ERROR, RPC_TIMEOUT_MS, buildHeaders, notifyResponse, pluginHandledError } from '../../core/rpc';
import { versionsOf, type VersionListReply } from '../stores/splitPage';
import type { Article, Attachment, Chapter, Paragraph } from '../types';
import { versionCount } from '../versionCount';

export const STREAMED_ACTION = 'documents.open';

/** Everything the editor needs to open an article. */
export interface ArticleLoadReply {
  document: Article;
  chapters: Chapter[];
  paragraphs: Record<string, Paragraph[]>;
  /** With the counts, `paragraphDrafts` holds only each paragraph's current version. */
  paragraphDrafts: Record<string, VersionListReply>;
  paragraphVersionCounts?: Record<string, number>;
  attachments: Attachment[];
  attachmentDrafts: Record<string, VersionListReply>;
}

export type ArticleStreamEvent =
  | { type: 'outline'; document: Article; chapters: Chapter[] }
  | {
      type: 'chapter';
      chapterId: string;
      paragraphs: Paragraph[];
      paragraphDrafts: Record<string, VersionListReply>;
      paragraphVersionCounts: Record<string, number>;
    }
  | { type: 'attachments'; attachments: Attachment[]; attachmentDrafts: Record<string, VersionListReply> }
  | { type: 'end' }
  /** The service failed after the reply had begun. */
  | { type: 'error'; error: string }
  /** A record that is none of the above. */
  | { type: 'garbled' }
  /** The body has ended. */
  | { type: 'bodyEnded' };

type OutlineEvent = Extract<ArticleStreamEvent, { type: 'outline' }>;
type ChapterEvent = Extract<ArticleStreamEvent, { type: 'chapter' }>;
type AttachmentsEvent = Extract<ArticleStreamEvent, { type: 'attachments' }>;

/**
 * The chapter records so far, newest first, each state adding one without copying the others:
 * merging each chapter into everything before it (or copying the list) grows with the square
 * of the chapters — 15 ms of a whole novel, seconds for an outline of 20,000 chapters.
 */
interface ChapterRecords {
  record: ChapterEvent;
  before: ChapterRecords | null;
  /** How many records, this one included. */
  count: number;
}

const countOf = (records: ChapterRecords | null) => records?.count ?? 0;

/** The records are kept as they come and put together once, at the end. */
export type ArticleStreamState =
  | { phase: 'awaitingOutline' }
  /** In the outline's order; the next one is `outline.chapters[countOf(records)]`. */
  | { phase: 'chapters'; outline: OutlineEvent; records: ChapterRecords | null }
  | { phase: 'awaitingEnd'; outline: OutlineEvent; records: ChapterRecords | null; attachments: AttachmentsEvent }
  | { phase: 'complete'; reply: ArticleLoadReply }
  | { phase: 'failed'; error: string };

export const initialArticleStream: ArticleStreamState = { phase: 'awaitingOutline' };

const failed = (error: string): ArticleStreamState => ({ phase: 'failed', error });

function assemble(outline: OutlineEvent, newestFirst: ChapterRecords | null, attachments: AttachmentsEvent): ArticleLoadReply {
  const records: ChapterEvent[] = [];
  for (let at = newestFirst; at; at = at.before) records.push(at.record);
  records.reverse();
  const reply: ArticleLoadReply = {
    document: outline.document,
    chapters: outline.chapters,
    paragraphs: {},
    paragraphDrafts: {},
    paragraphVersionCounts: {},
    attachments: attachments.attachments,
    attachmentDrafts: attachments.attachmentDrafts,
  };
  for (const record of records) {
    reply.paragraphs[record.chapterId] = record.paragraphs;
    Object.assign(reply.paragraphDrafts, record.paragraphDrafts);
    Object.assign(reply.paragraphVersionCounts!, record.paragraphVersionCounts);
  }
  return reply;
}

export function articleStreamReducer(state: ArticleStreamState, event: ArticleStreamEvent): ArticleStreamState {
  if (state.phase === 'complete' || state.phase === 'failed') return state;
  switch (event.type) {
    case 'error':
      return failed(event.error || t('error.server'));
    case 'bodyEnded':
      return failed(t('error.streamCut'));
    case 'outline':
      if (state.phase !== 'awaitingOutline') break;
      return { phase: 'chapters', outline: event, records: null };
    case 'chapter':
      // Chapters come in the outline's order, each once; anything else is not this article.
      if (state.phase !== 'chapters' || state.outline.chapters[countOf(state.records)]?.id !== event.chapterId) break;
      return { ...state, records: { record: event, before: state.records, count: countOf(state.records) + 1 } };
    case 'attachments':
      if (state.phase !== 'chapters' || countOf(state.records) !== state.outline.chapters.length) break;
      return { phase: 'awaitingEnd', outline: state.outline, records: state.records, attachments: event };
    case 'end':
      if (state.phase !== 'awaitingEnd') break;
      return { phase: 'complete', reply: assemble(state.outline, state.records, state.attachments) };
    case 'garbled':
      break;
  }
  return failed(t('error.streamGarbled'));
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The event a record of the service stands for; its fields' shapes are checked, not trusted. */
export function recordEvent(record: Record<string, unknown>): ArticleStreamEvent {
  const r = record;
  switch (r.type) {
    case 'outline':
      if (isObject(r.document) && Array.isArray(r.chapters)) return r as ArticleStreamEvent;
      break;
    case 'chapter':
      if (typeof r.chapterId === 'string' && Array.isArray(r.paragraphs) && isObject(r.paragraphDrafts) && isObject(r.paragraphVersionCounts))
        return r as ArticleStreamEvent;
      break;
    case 'attachments':
      if (Array.isArray(r.attachments) && isObject(r.attachmentDrafts)) return r as ArticleStreamEvent;
      break;
    case 'end':
      return { type: 'end' };
    case 'error':
      return { type: 'error', error: typeof r.error === 'string' ? r.error : '' };
  }
  return { type: 'garbled' };
}

function countVersions(replies: Record<string, VersionListReply>): void {
  for (const reply of Object.values(replies)) {
    // Whatever came in place of a list (null, a number) is left for the stores to refuse.
    const versions = reply === null || typeof reply !== 'object' ? undefined : versionsOf(reply);
    if (!Array.isArray(versions)) continue;
    // Only version objects: a damaged entry must not stop the reading here.
    for (const version of versions) if (typeof version === 'object' && version !== null) versionCount(version);
  }
}

/** Gathers a body's records into the article; throws StreamRecordError when it is cut short, damaged or tells of a failure. */
export async function readArticleStream(body: ReadableStream<Uint8Array>, onRecord: () => void = () => {}): Promise<ArticleLoadReply> {
  let state = initialArticleStream;
  for await (const record of readLineRecords(body)) {
    onRecord();
    const event = recordEvent(record);
    state = articleStreamReducer(state, event);
    if (state.phase === 'failed') throw new StreamRecordError(state.error);
    // Counted now, in the reading's short tasks, so the outline finds the counts made when it
    // is drawn (a whole novel's counting was a third of that task).
    if (event.type === 'chapter') countVersions(event.paragraphDrafts);
  }
  state = articleStreamReducer(state, { type: 'bodyEnded' });
  if (state.phase !== 'complete') throw new StreamRecordError(state.phase === 'failed' ? state.error : t('error.streamCut'));
  return state.reply;
}

function networkError(): Error {
  const err = new Error(t('error.network'));
  err.name = NETWORK_ERROR;
  return err;
}

/**
 * Opens an article over the streamed action. A refusal before the first record is the usual
 * reply envelope and fails as an RPC call does (plugins see it first); after that, a failure
 * is a StreamRecordError with a message for the writer.
 */
async function openArticleStream(docId: string, isRetry = false): Promise<ArticleLoadReply> {
  const headers = await buildHeaders();
  // Not a limit on the whole article, only on silence: a stalled reply must not keep the
  // editor booting forever.
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const rearm = () => {
    clearTimeout(timer);
    timer = setTimeout(() => controller.abort(), RPC_TIMEOUT_MS);
  };
  rearm();
  try {
    let response: Response;
    try {
      response = await fetch(`/api/${STREAMED_ACTION}`, {
        method: 'POST',
        headers,
        body: JSON.stringify({ docId }),
        credentials: 'include',
        signal: controller.signal,
      });
    } catch {
      throw networkError();
    }
    if ((response.headers.get('content-type') ?? '').includes('application/json')) {
      const envelope: unknown = await response.json().catch(() => null);
      const error = isObject(envelope) && typeof envelope.error === 'string' ? envelope.error : '';
      if (isObject(envelope) && envelope.success === false) {
        const verdict = await notifyResponse({ success: false, error, errCode: envelope.errCode, action: STREAMED_ACTION });
        if (verdict.handled) {
          if (verdict.retry && !isRetry) return await openArticleStream(docId, true);
          throw pluginHandledError();
        }
      }
      throw new Error(error || t('error.server'));
    }
    if (!response.ok) throw new Error(t('error.server'));
    if (!response.body) throw new Error(t('error.readStream'));
    try {
      return await readArticleStream(response.body, rearm);
    } catch (err) {
      if (err instanceof StreamRecordError) throw err;
      // The connection broke or went silent part-way through the body.
      throw new StreamRecordError(t('error.streamCut'));
    }
  } finally {
    clearTimeout(timer);
  }
}

/** The article's source; tests put a fake service behind it. */
export const articleSource = { open: (docId: string) => openArticleStream(docId) };
