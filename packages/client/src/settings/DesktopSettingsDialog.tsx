import { useLanguageStore, useT } from '../core/i18n';
import { getSettingsPageLabel } from '../core/plugins/init';
import { SlotHost } from '../core/plugins/SlotHost';
import { Dialog } from '../core/ui/Dialog';
import { useThemeStore } from '../core/ui/theme';
import { cn } from '../core/ui/utils';
import { closeSettingsDialog, useSettingsDialogStore } from './settingsDialogStore';

function Chip({ on, onClick, children }: { on: boolean; onClick: () => void; children: string }) {
  return (
    <button type="button" className={cn('chip', on && 'on')} aria-pressed={on} onClick={onClick}>
      {children}
    </button>
  );
}

export function DesktopSettingsDialog() {
  const t = useT();
  const open = useSettingsDialogStore((s) => s.open);
  const { language, setLanguage } = useLanguageStore();
  const { theme, setTheme } = useThemeStore();
  return (
    <Dialog open={open} title={getSettingsPageLabel()} onClose={closeSettingsDialog} className="settings-dialog">
      <div className="settings-dialog-body">
        <section className="settings-section" data-section="appearance">
          <div className="settings-section-title">{t('settings.appearance')}</div>
          <label className="settings-label">语言 / Language</label>
          <div className="chip-row">
            <Chip on={language === 'zh'} onClick={() => setLanguage('zh')}>
              中文
            </Chip>
            <Chip on={language === 'en'} onClick={() => setLanguage('en')}>
              English
            </Chip>
          </div>
          <label className="settings-label">{t('settings.theme')}</label>
          <div className="chip-row">
            <Chip on={theme === 'light'} onClick={() => setTheme('light')}>
              {t('settings.light')}
            </Chip>
            <Chip on={theme === 'dark'} onClick={() => setTheme('dark')}>
              {t('settings.dark')}
            </Chip>
          </div>
        </section>
        <SlotHost slot="settings.body" />
      </div>
    </Dialog>
  );
}

/** Style text of the desktop plugin: the settings dialog's own look. */
export const SETTINGS_DIALOG_STYLES = `
.dialog-panel.settings-dialog { width: min(760px, 94vw); max-width: 760px; }
.settings-dialog .settings-page { max-width: none; padding: 0 0 4px; }
.settings-dialog .settings-section { margin-bottom: 12px; }
.settings-dialog .settings-section:last-child { margin-bottom: 0; }
.settings-dialog .chip-row { display: flex; flex-wrap: wrap; gap: 8px; }
.settings-dialog .chip { padding: 6px 14px; border: 1px solid var(--border); border-radius: 999px; font-size: 13px; color: var(--muted-fg); background: transparent; cursor: pointer; user-select: none; }
.settings-dialog .chip:active { opacity: 0.8; }
.settings-dialog .chip.on { border-color: var(--accent-warm); color: var(--fg); background: var(--muted); }
`;
