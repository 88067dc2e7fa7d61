import { useEffect, useReducer, useRef } from 'react';
import { useT } from '../../core/i18n';
import { useUiStore } from '../../core/layout/uiStore';
import { Icon } from '../../core/ui/Icon';
import { Spinner } from '../../core/ui/Spinner';
import { cn } from '../../core/ui/utils';
import { slotName } from '../attachmentDisplayName';
import type { Template } from '../types';
import { groupHits } from './groupHits';
import { markTargetKey, useMatchMarkStore } from './matchMarkStore';
import { SEARCH_IDLE, searchReducer } from './searchMachine';
import { searchManuscript, type SearchHit } from './searchTypes';
import './search.css';

const TYPING_PAUSE_MS = 250;

export interface ManuscriptSearchProps {
  docId: string;
  template: Template | null;
  onSelectParagraph: (chapterId: string, paragraphId: string) => void;
  onSelectAttachment: (type: string) => void;
}

export function isSearchShortcut(e: KeyboardEvent): boolean {
  return (e.ctrlKey || e.metaKey) && e.shiftKey && !e.altKey && e.key.toLowerCase() === 'f';
}

/** The search field of the outline; while it holds a query its hits replace the outline. */
export function ManuscriptSearch({ docId, template, onSelectParagraph, onSelectAttachment }: ManuscriptSearchProps) {
  const t = useT();
  const [state, send] = useReducer(searchReducer, SEARCH_IDLE);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => send({ type: 'CLEAR' }), [docId]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!isSearchShortcut(e)) return;
      e.preventDefault();
      useUiStore.getState().setSidebarOpen(true);
      field.current?.focus();
      field.current?.select();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const { status, seq, query } = state;
  useEffect(() => {
    if (status !== 'typing') return;
    const timer = setTimeout(() => send({ type: 'PAUSED' }), TYPING_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [status, seq]);
  useEffect(() => {
    if (status !== 'searching') return;
    searchManuscript(docId, query).then(
      (reply) => send({ type: 'ANSWERED', seq, hits: reply.hits, more: reply.more }),
      (err) => {
        console.error('[search]', err);
        send({ type: 'FAILED', seq, message: err instanceof Error ? err.message : String(err) });
      },
    );
    // One request per search; `seq` names it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [status, seq]);

  const choose = (hit: SearchHit) => {
    const key = markTargetKey(hit.chapterId, hit.paragraphId, hit.kind === 'attachment' ? hit.attachmentType : null);
    useMatchMarkStore.getState().request({ targetKey: key, query: hit.snippet.match, offset: hit.offset, length: hit.length });
    if (hit.kind === 'attachment' && hit.attachmentType) onSelectAttachment(hit.attachmentType);
    else if (hit.chapterId && hit.paragraphId) onSelectParagraph(hit.chapterId, hit.paragraphId);
  };

  const active = status !== 'idle';
  let results = null;
  if (status === 'typing' || status === 'searching') {
    results = (
      <div className="ms-status">
        <Spinner />
        <span>{t('search.searching')}</span>
      </div>
    );
  } else if (status === 'failed') {
    results = <div className="ms-status ms-error">{state.message || t('error.operationFailed')}</div>;
  } else if (status === 'done' && state.hits.length === 0) {
    results = <div className="ms-status">{t('search.noHits', { query })}</div>;
  } else if (status === 'done') {
    results = (
      <>
        <div className="ms-status ms-count">{t('search.count', { n: state.hits.length })}</div>
        {groupHits(state.hits).map((group) => (
          <div key={group.key || 'attachments'} className="ms-group">
            <div className="ms-group-title">{group.key ? group.title : t('search.attachments')}</div>
            {group.hits.map((hit) => (
              <button
                key={hit.paragraphId ?? hit.attachmentId}
                type="button"
                className="ms-hit hover-accent"
                onClick={() => choose(hit)}
              >
                <span className="ms-hit-head">
                  <span className="ms-hit-name">
                    {hit.kind === 'attachment'
                      ? slotName(template?.attachments, hit.attachmentType ?? '')
                      : hit.paragraphName || t('sidebar.paragraphN', { n: hit.paragraphNumber ?? 0 })}
                  </span>
                  {hit.matchCount > 1 && <span className="ms-hit-count">{t('search.matchCount', { n: hit.matchCount })}</span>}
                </span>
                <span className="ms-snippet">
                  {hit.snippet.cutBefore && '…'}
                  {hit.snippet.before}
                  <mark>{hit.snippet.match}</mark>
                  {hit.snippet.after}
                  {hit.snippet.cutAfter && '…'}
                </span>
              </button>
            ))}
          </div>
        ))}
        {state.more && <div className="ms-status">{t('search.more', { n: state.hits.length })}</div>}
      </>
    );
  }

  return (
    <div className={cn('ms-search', active && 'ms-search-active')}>
      <div className="ms-field">
        <span className="ms-icon" aria-hidden>
          ⌕
        </span>
        <input
          ref={field}
          type="search"
          value={query}
          placeholder={t('search.placeholder')}
          aria-label={t('search.placeholder')}
          onChange={(e) => send({ type: 'INPUT', query: e.target.value })}
          onKeyDown={(e) => {
            if (e.key === 'Escape') send({ type: 'CLEAR' });
          }}
        />
        {active && (
          <button type="button" className="ms-clear hover-accent" aria-label={t('search.clear')} onClick={() => send({ type: 'CLEAR' })}>
            <Icon name="close" size={14} />
          </button>
        )}
      </div>
      {active && <div className="ms-results">{results}</div>}
    </div>
  );
}
