import { useT } from '../../core/i18n';
import { isComposingKey } from '../../core/ui/composition';
import { Button } from '../../core/ui/Button';
import { Spinner } from '../../core/ui/Spinner';
import type { ReplaceEvent, ReplaceState } from './replaceMachine';

export interface ReplaceBarProps {
  state: ReplaceState;
  send: (event: ReplaceEvent) => void;
  /** There are hits to replace in. */
  canReplace: boolean;
  onReplace: () => void;
}

function Toggle({ label, checked, onChange }: { label: string; checked: boolean; onChange: (value: boolean) => void }) {
  return (
    <label className="ms-option">
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

/** The replacement, the match options and "Replace selected", with the outcome below them. */
export function ReplaceBar({ state, send, canReplace, onReplace }: ReplaceBarProps) {
  const t = useT();
  const { phase } = state;
  let status = null;
  if (phase.status === 'replacing') {
    status = (
      <div className="ms-status" role="status">
        <Spinner />
        <span>{t('replace.running')}</span>
      </div>
    );
  } else if (phase.status === 'refused') {
    status = (
      <div className="ms-status ms-error" role="alert">
        {phase.reason === 'unsaved' ? t('replace.unsaved', { names: phase.names.join(t('replace.namesJoin')) }) : t('replace.nothingSelected')}
      </div>
    );
  } else if (phase.status === 'failed') {
    status = (
      <div className="ms-status ms-error" role="alert">
        {phase.message || t('error.operationFailed')}
      </div>
    );
  } else if (phase.status === 'done') {
    status = (
      <div className="ms-status" role="status" data-testid="replace-done">
        {t('replace.done', { n: phase.replaced })}
        {phase.skipped > 0 && ` ${t('replace.skipped', { n: phase.skipped })}`}
        {phase.unsaved.length > 0 && ` ${t('replace.skippedUnsaved', { names: phase.unsaved.join(t('replace.namesJoin')) })}`}
      </div>
    );
  }
  return (
    <div className="ms-replace">
      <div className="ms-field">
        <span className="ms-icon" aria-hidden>
          ⇄
        </span>
        <input
          type="text"
          value={state.replacement}
          placeholder={t('replace.placeholder')}
          aria-label={t('replace.placeholder')}
          onChange={(e) => send({ type: 'REPLACEMENT_TYPED', text: e.target.value })}
          onKeyDown={(e) => {
            if (e.key === 'Enter' && !isComposingKey(e) && canReplace) onReplace();
          }}
        />
      </div>
      <div className="ms-replace-row">
        <Toggle
          label={t('replace.matchCase')}
          checked={state.options.matchCase}
          onChange={(value) => send({ type: 'OPTION_SET', option: 'matchCase', value })}
        />
        <Toggle
          label={t('replace.wholeWord')}
          checked={state.options.wholeWord}
          onChange={(value) => send({ type: 'OPTION_SET', option: 'wholeWord', value })}
        />
        <span className="flex-1" />
        <Button size="sm" disabled={!canReplace || phase.status === 'replacing'} onClick={onReplace}>
          {t('replace.selected')}
        </Button>
      </div>
      {status}
    </div>
  );
}
