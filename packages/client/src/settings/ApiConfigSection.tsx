import { useEffect, useId, useState } from 'react';
import { client } from '../core/rpc';
import { useT } from '../core/i18n';
import { Button } from '../core/ui/Button';
import { Input } from '../core/ui/Input';
import { showErrorToast } from '../core/ui/toast';
import { SelectBox } from './SelectBox';
import {
  CUSTOM_PROVIDER,
  DEFAULT_MODEL,
  DEFAULT_PRESET,
  MANUAL_MODEL,
  PROVIDER_PRESETS,
  detectProvider,
  findPreset,
  providerForModel,
} from './providers';
import type { AppSettings } from './types';
import { loadSettings } from './settingsStore';
import { useTimedFlag } from './useTimedFlag';

const SAVED_MS = 2000;

interface Form {
  apiKey: string;
  apiBaseUrl: string;
  model: string;
}

function formFrom(s: AppSettings): Form {
  return { apiKey: s.apiKey ?? '', apiBaseUrl: s.apiBaseUrl ?? '', model: s.model ?? '' };
}

export function ApiConfigSection() {
  const t = useT();
  const fieldId = useId();
  const field = (name: string) => `${fieldId}-${name}`;
  const [form, setForm] = useState<Form>({ apiKey: '', apiBaseUrl: DEFAULT_PRESET.baseUrl, model: DEFAULT_MODEL });
  // The field shows the masked key from the service; only what the user types is sent back.
  const [keyTyped, setKeyTyped] = useState(false);
  const [baseTyped, setBaseTyped] = useState(false);
  const [pickedProvider, setPickedProvider] = useState<string | null>(null);
  const [manual, setManual] = useState(false);
  const [loadFailed, setLoadFailed] = useState(false);
  const [saved, showSaved] = useTimedFlag(SAVED_MS);
  // The models the provider said it serves, once asked; the error when asking failed.
  const [served, setServed] = useState<string[] | null>(null);
  const [listing, setListing] = useState(false);
  const [listError, setListError] = useState('');

  useEffect(() => {
    let alive = true;
    loadSettings()
      .then((s) => {
        if (!alive) return;
        setForm(formFrom(s));
        setKeyTyped(false);
      })
      .catch((err) => {
        if (!alive) return;
        console.error('[loadSettings]', err);
        setLoadFailed(true);
      });
    return () => {
      alive = false;
    };
  }, []);

  const provider = pickedProvider ?? detectProvider(form.apiBaseUrl, form.model) ?? CUSTOM_PROVIDER;
  const preset = findPreset(provider);

  const pickProvider = (id: string) => {
    setPickedProvider(id);
    setManual(false);
    setServed(null);
    setListError('');
    const next = findPreset(id);
    setForm((f) => {
      if (!next) return baseTyped ? f : { ...f, apiBaseUrl: findPreset('openai')!.baseUrl };
      const model = providerForModel(f.model) !== next.id && next.models.length > 0 ? next.models[0] : f.model;
      return { ...f, model, apiBaseUrl: baseTyped ? f.apiBaseUrl : next.baseUrl };
    });
  };

  // The service asks the provider: the page never talks to it, and the stored key never leaves
  // the service. A key typed here (not saved yet) goes along for an address not saved yet.
  const listModels = async () => {
    setListing(true);
    setListError('');
    try {
      const params: Record<string, string> = { apiBaseUrl: form.apiBaseUrl };
      if (keyTyped) params.apiKey = form.apiKey;
      const reply = await client.rpc<{ models: string[] }>('ai.models', params);
      if (reply.models.length === 0) setListError(t('apiConfig.noModels'));
      setServed(reply.models.length > 0 ? reply.models : null);
      if (reply.models.length > 0) setManual(false);
    } catch (err) {
      setServed(null);
      setListError(err instanceof Error && err.message ? err.message : t('error.requestFailed'));
    } finally {
      setListing(false);
    }
  };

  const save = async () => {
    const params: Record<string, string> = { apiBaseUrl: form.apiBaseUrl, model: form.model };
    if (keyTyped) params.apiKey = form.apiKey;
    try {
      const s = await client.rpc<AppSettings>('settings.update', params);
      setForm(formFrom(s));
      setKeyTyped(false);
      showSaved();
    } catch (err) {
      console.error('[saveSettings]', err);
      showErrorToast(t('error.saveFailed'));
    }
  };

  const listed = served ?? preset?.models ?? [];
  const textModel = manual || listed.length === 0 || (served === null && provider === CUSTOM_PROVIDER);
  const modelOptions = [
    { value: MANUAL_MODEL, label: t('apiConfig.modelManualOption') },
    ...listed.map((m) => ({ value: m, label: m })),
    ...(form.model && !listed.includes(form.model) ? [{ value: form.model, label: form.model }] : []),
  ];

  return (
    <section className="settings-section" data-section="api">
      <div className="settings-section-title">{t('apiConfig.title')}</div>

      <label className="settings-label" id={field('provider')}>{t('apiConfig.provider')}</label>
      <SelectBox
        labelledBy={field('provider')}
        value={provider}
        options={[
          ...PROVIDER_PRESETS.map((p) => ({ value: p.id, label: p.label })),
          { value: CUSTOM_PROVIDER, label: t('apiConfig.providerCustom') },
        ]}
        onSelect={pickProvider}
      />
      <div className="settings-hint">{t('apiConfig.providerHint')}</div>

      <label className="settings-label" id={field('model')} htmlFor={textModel ? field('model-input') : undefined}>
        {t('apiConfig.model')}
      </label>
      <div className="settings-model-row">
        {textModel ? (
          <Input id={field('model-input')} name="model" value={form.model} placeholder="deepseek-chat" onChange={(model) => setForm((f) => ({ ...f, model }))} />
        ) : (
          <SelectBox
            labelledBy={field('model')}
            value={form.model}
            options={modelOptions}
            placeholder={t('apiConfig.chooseModel')}
            onSelect={(v) => {
              if (v === MANUAL_MODEL) setManual(true);
              else setForm((f) => ({ ...f, model: v }));
            }}
          />
        )}
        <Button disabled={listing || loadFailed} onClick={listModels}>
          {t(listing ? 'apiConfig.listingModels' : 'apiConfig.listModels')}
        </Button>
      </div>
      {listError && (
        <div className="settings-error" role="alert">
          {listError}
        </div>
      )}
      {/* Read out when a listing ends, since the focus stays on the button. */}
      <div className="settings-hint" aria-live="polite">
        {served
          ? t('apiConfig.servedModels', { count: served.length })
          : t(provider === CUSTOM_PROVIDER ? 'apiConfig.modelManualHint' : 'apiConfig.modelHint')}
      </div>

      <label className="settings-label" htmlFor={field('apiKey')}>{t('apiConfig.apiKey')}</label>
      <Input
        id={field('apiKey')}
        name="apiKey"
        type="password"
        value={form.apiKey}
        placeholder="sk-..."
        onChange={(apiKey) => {
          setForm((f) => ({ ...f, apiKey }));
          setKeyTyped(true);
        }}
      />
      <div className="settings-hint settings-hint-strong">{t('apiConfig.keyHint')}</div>

      <label className="settings-label" htmlFor={field('apiBaseUrl')}>{t('apiConfig.apiBaseUrl')}</label>
      <Input
        id={field('apiBaseUrl')}
        name="apiBaseUrl"
        value={form.apiBaseUrl}
        placeholder={DEFAULT_PRESET.baseUrl}
        onChange={(apiBaseUrl) => {
          setForm((f) => ({ ...f, apiBaseUrl }));
          setBaseTyped(true);
        }}
      />
      <div className="settings-hint">{t('apiConfig.baseUrlHint')}</div>

      {loadFailed && <div className="settings-error">{t('error.loadFailed')}</div>}
      <div className="settings-actions">
        <Button disabled={loadFailed} onClick={save}>
          {t('apiConfig.save')}
        </Button>
        {saved && <span className="settings-saved">{t('apiConfig.saved')}</span>}
      </div>
    </section>
  );
}
