import { useEffect, useReducer, useRef } from 'react';
import { useT } from '../../core/i18n';
import { useUiStore } from '../../core/layout/uiStore';
import { isComposingKey } from '../../core/ui/composition';
import { Icon } from '../../core/ui/Icon';
import { Spinner } from '../../core/ui/Spinner';
import { showToast } from '../../core/ui/toast';
import { cn } from '../../core/ui/utils';
import { slotName } from '../attachmentDisplayName';
import type { Template } from '../types';
import { groupHits } from './groupHits';
import { markTargetKey, useMatchMarkStore } from './matchMarkStore';
import { hasPendingSnapshot } from './pendingText';
import { applyReplaced, replaceInManuscript, type ReplaceReply } from './replaceApi';
import { ReplaceBar } from './ReplaceBar';
import { ReplaceConfirmDialog } from './ReplaceConfirmDialog';
import { lockForReplace } from './replaceLock';
import { REPLACE_START, replaceReducer } from './replaceMachine';
import { hitId, hitKey, planReplace, unsavedHits } from './replacePlan';
import { SEARCH_IDLE, searchReducer } from './searchMachine';
import { searchManuscript, type SearchHit } from './searchTypes';
import './search.css';

const TYPING_PAUSE_MS = 250;

export interface ManuscriptSearchProps {
  docId: string;
  template: Template | null;
  /** Snapshot key of the place the editor holds unsaved text for, "" when none. */
  unsavedTargetKey: string;
  onSelectParagraph: (chapterId: string, paragraphId: string) => void;
  onSelectAttachment: (type: string) => void;
}

export function isSearchShortcut(e: KeyboardEvent): boolean {
  return (e.ctrlKey || e.metaKey) && e.shiftKey && !e.altKey && e.key.toLowerCase() === 'f';
}

/**
 * The search field of the outline; while it holds a query its hits replace the outline. With
 * replace open, each hit gets a check box and the checked ones can be replaced at once.
 */
export function ManuscriptSearch({ docId, template, unsavedTargetKey, onSelectParagraph, onSelectAttachment }: ManuscriptSearchProps) {
  const t = useT();
  const [state, send] = useReducer(searchReducer, SEARCH_IDLE);
  const [replace, sendReplace] = useReducer(replaceReducer, REPLACE_START);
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
  const { options } = replace;
  useEffect(() => {
    if (status !== 'typing') return;
    const timer = setTimeout(() => send({ type: 'PAUSED' }), TYPING_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [status, seq]);
  useEffect(() => {
    if (status !== 'searching') return;
    searchManuscript(docId, query, options).then(
      (reply) => send({ type: 'ANSWERED', seq, hits: reply.hits, more: reply.more }),
      (err) => {
        console.error('[search]', err);
        send({ type: 'FAILED', seq, message: err instanceof Error ? err.message : String(err) });
      },
    );
    // One request per search; `seq` names it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [status, seq]);

  // Other match options ask again; the latest query stands.
  const latestQuery = useRef(query);
  latestQuery.current = query;
  useEffect(() => {
    if (latestQuery.current) send({ type: 'INPUT', query: latestQuery.current });
  }, [options.matchCase, options.wholeWord]);

  const hits = state.status === 'done' ? state.hits : null;
  useEffect(() => sendReplace({ type: 'HITS_CHANGED' }), [hits]);

  const askReplace = () => {
    if (!hits) return;
    const blocked = unsavedHits(hits, replace.unchecked, unsavedTargetKey, (hit) => hasPendingSnapshot(docId, hit));
    sendReplace({ type: 'ASKED', plan: planReplace(hits, replace.unchecked), unsavedNames: blocked.map(hitName) });
  };

  // The places a confirmed replace changes take no typing until its versions are in the stores;
  // locked in the click itself, before any later keystroke.
  const phase = replace.phase;
  const unlock = useRef<(() => void) | null>(null);
  const confirm = () => {
    if (phase.status !== 'confirming') return;
    unlock.current = lockForReplace(docId, phase.plan.keys);
    sendReplace({ type: 'CONFIRMED' });
  };

  // The confirmed replace runs once; its answer feeds the stores and a fresh search of the
  // query the field holds by then.
  const running = phase.status === 'replacing' ? phase.plan : null;
  useEffect(() => {
    if (!running) return;
    const free = unlock.current ?? lockForReplace(docId, running.keys);
    unlock.current = null;
    replaceInManuscript(docId, query, replace.replacement, running.targets, options)
      .then(
        (reply) => {
          applyReplaced(docId, reply);
          sendReplace({ type: 'SUCCEEDED', replaced: reply.replaced, ...skipsOf(reply) });
          showToast(t('replace.done', { n: reply.replaced }));
          if (latestQuery.current) send({ type: 'INPUT', query: latestQuery.current });
        },
        (err) => {
          console.error('[replace]', err);
          sendReplace({ type: 'FAILED', message: err instanceof Error ? err.message : String(err) });
        },
      )
      .finally(free);
    // One request per confirmation.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [running]);

  // The service leaves alone a place with unsaved text: those are named, the rest counted.
  const skipsOf = (reply: ReplaceReply) => {
    const unsaved: string[] = [];
    let skipped = 0;
    for (const skip of reply.skipped) {
      const hit = skip.reason === 'unsaved' ? hits?.find((h) => h.kind === skip.kind && hitId(h) === skip.id) : undefined;
      if (hit) unsaved.push(hitName(hit));
      else skipped++;
    }
    return { skipped, unsaved };
  };

  const hitName = (hit: SearchHit) =>
    hit.kind === 'attachment'
      ? slotName(template?.attachments, hit.attachmentType ?? '')
      : hit.paragraphName || t('sidebar.paragraphN', { n: hit.paragraphNumber ?? 0 });
  const hitPlace = (hit: SearchHit) =>
    hit.kind === 'attachment' ? hitName(hit) : `${hit.chapterTitle ?? ''} · ${hitName(hit)}`;

  const choose = (hit: SearchHit) => {
    const key = markTargetKey(hit.chapterId, hit.paragraphId, hit.kind === 'attachment' ? hit.attachmentType : null);
    useMatchMarkStore.getState().request({ targetKey: key, query: hit.snippet.match, offset: hit.offset, length: hit.length });
    if (hit.kind === 'attachment' && hit.attachmentType) onSelectAttachment(hit.attachmentType);
    else if (hit.chapterId && hit.paragraphId) onSelectParagraph(hit.chapterId, hit.paragraphId);
  };

  const replacing = replace.open;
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
    const keys = state.hits.map(hitKey);
    const allChecked = keys.every((k) => !replace.unchecked.has(k));
    results = (
      <>
        <div className="ms-status ms-count">
          {replacing && (
            <input
              type="checkbox"
              className="ms-check"
              aria-label={t('replace.selectAll')}
              checked={allChecked}
              onChange={(e) => sendReplace({ type: 'ALL_SET', keys, checked: e.target.checked })}
            />
          )}
          <span>{t('search.count', { n: state.hits.length })}</span>
        </div>
        {groupHits(state.hits).map((group) => (
          <div key={group.key || 'attachments'} className="ms-group">
            <div className="ms-group-title">{group.key ? group.title : t('search.attachments')}</div>
            {group.hits.map((hit) => (
              <div key={hitKey(hit)} className="ms-hit-row">
                {replacing && (
                  <input
                    type="checkbox"
                    className="ms-check"
                    aria-label={t('replace.include', { name: hitPlace(hit) })}
                    checked={!replace.unchecked.has(hitKey(hit))}
                    onChange={() => sendReplace({ type: 'HIT_TOGGLED', key: hitKey(hit) })}
                  />
                )}
                <button type="button" className="ms-hit hover-accent" onClick={() => choose(hit)}>
                  <span className="ms-hit-head">
                    <span className="ms-hit-name">{hitName(hit)}</span>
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
              </div>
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
            if (e.key === 'Escape' && !isComposingKey(e)) send({ type: 'CLEAR' });
          }}
        />
        {active && (
          <button type="button" className="ms-clear hover-accent" aria-label={t('search.clear')} onClick={() => send({ type: 'CLEAR' })}>
            <Icon name="close" size={14} />
          </button>
        )}
        <button
          type="button"
          className={cn('ms-clear ms-replace-toggle hover-accent', replacing && 'ms-toggle-on')}
          aria-label={t('replace.toggle')}
          title={t('replace.toggle')}
          aria-expanded={replacing}
          onClick={() => sendReplace({ type: 'TOGGLED' })}
        >
          ⇄
        </button>
      </div>
      {replacing && <ReplaceBar state={replace} send={sendReplace} canReplace={!!hits && hits.length > 0} onReplace={askReplace} />}
      {active && <div className="ms-results">{results}</div>}
      <ReplaceConfirmDialog
        plan={phase.status === 'confirming' ? phase.plan : null}
        query={query}
        replacement={replace.replacement}
        onCancel={() => sendReplace({ type: 'CANCELLED' })}
        onConfirm={confirm}
      />
    </div>
  );
}
