import { useEffect } from 'react';
import { t, useT } from '../../core/i18n';
import { LayoutShell } from '../../core/layout/LayoutShell';
import { useUiStore } from '../../core/layout/uiStore';
import { getSettingsPageLabel } from '../../core/plugins/init';
import { SlotHost } from '../../core/plugins/SlotHost';
import { usePageShow } from '../../core/router';

export function SettingsPage() {
  const tr = useT();
  const label = getSettingsPageLabel();
  const brand = tr('brand.name');

  const enter = () => {
    useUiStore.getState().setBreadcrumb(label);
    document.title = label;
  };
  useEffect(enter, [label, brand]);
  // Back on top after a page that covered it: that page emptied the breadcrumb when it left.
  usePageShow(enter);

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
      footer={<span className="shell-footer-text">{tr('footer.copyright')}</span>}
    />
  );
}

export default SettingsPage;
