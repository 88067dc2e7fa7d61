// Placeholder until the article list page lands.
import { useEffect } from 'react';
import { useT } from '../../core/i18n';
import { LayoutShell } from '../../core/layout/LayoutShell';
import { useUiStore } from '../../core/layout/uiStore';

export default function IndexPage() {
  const t = useT();
  const brand = t('brand.name');
  useEffect(() => {
    useUiStore.getState().setBreadcrumb(brand);
    return () => useUiStore.getState().setBreadcrumb('');
  }, [brand]);
  return (
    <LayoutShell
      variant="home"
      content={<div className="placeholder-page">{brand}</div>}
      footer={<span className="shell-footer-text">{t('footer.copyright')}</span>}
    />
  );
}
