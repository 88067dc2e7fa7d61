import { useCallback, useEffect, useState, useId } from 'react';
import { client } from '../core/rpc';
import { useT } from '../core/i18n';
import { usePageStackStore } from '../core/router';
import { Button } from '../core/ui/Button';
import { Input } from '../core/ui/Input';
import type { AppSettings } from './types';
import { loadSettings } from './settingsStore';
import { useTimedFlag } from './useTimedFlag';

const SAVED_MS = 2000;
const FIELDS = ['contextBudget', 'firstByteSeconds', 'silenceSeconds'] as const;
type Field = (typeof FIELDS)[number];
type Form = Record<Field, string>;

interface ContextSize {
  chars: number;
  fullChars: number;
  budget: number;
  cut: boolean;
}

/** How much text a review sends and how long the service waits for the provider; bounds are the service's. */
export function AdvancedAiSection() {
  const fieldId = useId();
  const t = useT();
  const [form, setForm] = useState<Form | null>(null);
  const [error, setError] = useState('');
  const [size, setSize] = useState<ContextSize | null>(null);
  const [saved, showSaved] = useTimedFlag(SAVED_MS);
  // The article open under the settings, if any.
  const docId = usePageStackStore((s) => s.stack.at(-1)?.query.docId);

  const measure = useCallback(() => {
    if (!docId) return;
    client
      .rpc<ContextSize>('ai.contextSize', { docId })
      .then(setSize)
      .catch((err) => console.error('[contextSize]', err));
  }, [docId]);

  useEffect(() => {
    let alive = true;
    loadSettings()
      .then((s) => {
        if (alive) setForm({ contextBudget: String(s.contextBudget), firstByteSeconds: String(s.firstByteSeconds), silenceSeconds: String(s.silenceSeconds) });
      })
      .catch((err) => {
        if (!alive) return;
        console.error('[loadAdvanced]', err);
        setError(t('error.loadFailed'));
      });
    measure();
    return () => {
      alive = false;
    };
  }, [measure]);

  const save = async () => {
    if (!form) return;
    const params: Partial<Record<Field, number>> = {};
    for (const f of FIELDS) {
      const n = Number(form[f].trim());
      if (!Number.isInteger(n) || n <= 0) {
        setError(t('apiConfig.advancedNotANumber', { field: t(`apiConfig.${f}`) }));
        return;
      }
      params[f] = n;
    }
    setError('');
    try {
      await client.rpc<AppSettings>('settings.update', params);
      showSaved();
      measure();
    } catch (err) {
      setError(err instanceof Error && err.message ? err.message : t('error.saveFailed'));
    }
  };

  return (
    <section className="settings-section" data-section="ai-advanced">
      <div className="settings-section-title">{t('apiConfig.advanced')}</div>
      {FIELDS.map((f) => (
        <div key={f}>
          <label className="settings-label" htmlFor={`${fieldId}-${f}`}>{t(`apiConfig.${f}`)}</label>
          <Input id={`${fieldId}-${f}`} name={f} value={form?.[f] ?? ''} disabled={!form} onChange={(v) => setForm((s) => (s ? { ...s, [f]: v } : s))} />
          <div className="settings-hint">{t(`apiConfig.${f}Hint`)}</div>
        </div>
      ))}
      {size && (
        <div className="settings-hint settings-hint-strong" data-testid="context-size">
          {t(size.cut ? 'apiConfig.fullTextCut' : 'apiConfig.fullTextWhole', { chars: size.chars, full: size.fullChars, budget: size.budget })}
        </div>
      )}
      {error && (
        <div className="settings-error" role="alert">
          {error}
        </div>
      )}
      <div className="settings-actions">
        <Button disabled={!form} onClick={save}>
          {t('apiConfig.save')}
        </Button>
        {saved && <span className="settings-saved">{t('apiConfig.saved')}</span>}
      </div>
    </section>
  );
}
