import { useEffect } from 'react';
import { t, useLanguageStore, useT } from '../../core/i18n';
import { LayoutShell } from '../../core/layout/LayoutShell';
import { useUiStore } from '../../core/layout/uiStore';
import { getSettingsPageLabel } from '../../core/plugins/init';
import { SlotHost } from '../../core/plugins/SlotHost';

export function SettingsPage() {
  const tr = useT();
  const language = useLanguageStore((s) => s.language);
  const label = getSettingsPageLabel();
  const brand = tr('brand.name');

  useEffect(() => {
    useUiStore.getState().setBreadcrumb(label);
    document.title = label;
  }, [label, brand]);

  useEffect(
    () => () => {
      useUiStore.getState().setBreadcrumb('');
      document.title = t('brand.name');
    },
    [],
  );

  return (
    <LayoutShell
      variant="settings"
      content={<SlotHost slot="settings.body" />}
      footer={<span className="shell-footer-text" data-lang={language}>{tr('footer.copyright')}</span>}
    />
  );
}

export default SettingsPage;
