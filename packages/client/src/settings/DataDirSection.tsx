import { useEffect, useId, useState } from 'react';
import { client } from '../core/rpc';
import { useT } from '../core/i18n';
import { hasBridge } from '../core/desktop/bridge';
import { Button } from '../core/ui/Button';
import { Input } from '../core/ui/Input';
import { pickDataDirectory } from './directoryPicker';
import type { AppSettings } from './types';
import { loadSettings } from './settingsStore';
import { useTimedFlag } from './useTimedFlag';

const SAVED_MS = 3000;

export function DataDirSection() {
  const t = useT();
  const dirFieldId = useId();
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  const [bridge] = useState(hasBridge);
  const [saved, showSaved] = useTimedFlag(SAVED_MS);

  useEffect(() => {
    let alive = true;
    loadSettings()
      .then((s) => {
        if (alive) setCurrent(s.dataDir ?? '');
      })
      .catch((err) => {
        if (!alive) return;
        console.error('[loadDataDir]', err);
        setError(t('error.loadFailed'));
      });
    return () => {
      alive = false;
    };
  }, []);

  const browse = async () => {
    const path = await pickDataDirectory();
    if (path) {
      setNext(path);
      setError('');
    }
  };

  const save = async () => {
    const dataDir = next.trim();
    if (!dataDir) {
      setError(t('settings.dataDirEmpty'));
      return;
    }
    setSaving(true);
    setError('');
    try {
      const s = await client.rpc<AppSettings>('settings.update', { dataDir });
      setCurrent(s.dataDir ?? '');
      setNext('');
      showSaved();
    } catch (err) {
      setError((err instanceof Error && err.message) || t('error.saveFailed'));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="settings-section" data-section="datadir">
      <div className="settings-section-title">{t('settings.dataDir')}</div>
      <div className="settings-hint settings-hint-loose">{t('settings.dataDirHint')}</div>
      <label className="settings-label">{t('settings.dataDirCurrent')}</label>
      <div className="settings-path" data-current-dir>
        {current || '—'}
      </div>
      <label className="settings-label" htmlFor={dirFieldId}>{t('settings.dataDirNew')}</label>
      <div className="settings-row">
        <Input id={dirFieldId} name="dataDir" className="flex-1" value={next} placeholder="/path/to/your/data" onChange={setNext} onEnter={save} />
        {bridge && (
          <Button variant="outline" size="sm" onClick={browse}>
            {t('settings.dataDirPick')}
          </Button>
        )}
      </div>
      <div className="settings-hint">{t('settings.dataDirPersistHint')}</div>
      {error && <div className="settings-error">{error}</div>}
      {saved && <div className="settings-saved">{t('settings.dataDirSaved')}</div>}
      <div className="settings-actions">
        <Button disabled={saving || !next.trim()} onClick={save}>
          {saving ? t('common.loading') : t('settings.dataDirSave')}
        </Button>
      </div>
    </section>
  );
}
