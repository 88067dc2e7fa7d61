import { useT } from '../../core/i18n';
import { useUiStore } from '../../core/layout/uiStore';
import { SlotHost } from '../../core/plugins/SlotHost';
import { Icon } from '../../core/ui/Icon';
import { ProgressEntry } from '../progress/ProgressEntry';
import { iconSize } from './sidebarCounts';

const LOGO_SRC = `${import.meta.env.BASE_URL}logo.png`;

/**
 * The brand (back to the works list), the article's writing progress and the button that
 * folds the sidebar away.
 */
export function SidebarHead({ onGoHome, docId }: { onGoHome: () => void; docId: string }) {
  const t = useT();
  const closeSidebar = useUiStore((s) => s.closeSidebar);
  return (
    <div className="sidebar-head">
      <SlotHost
        slot="sidepanel.head.left"
        defaults={
          <button type="button" className="sidebar-brand" title={t('shell.home')} onClick={onGoHome}>
            <img src={LOGO_SRC} alt="" width={24} height={24} />
            <span>{t('brand.name')}</span>
          </button>
        }
      />
      <SlotHost slot="sidepanel.head.middle" />
      <span className="flex-1" />
      {docId && <ProgressEntry docId={docId} />}
      <SlotHost
        slot="sidepanel.head.right"
        defaults={
          <button type="button" className="sidebar-icon-btn hover-accent" aria-label={t('sidebar.collapse')} onClick={closeSidebar}>
            <Icon name="chevronLeft" size={iconSize(30)} />
          </button>
        }
      />
    </div>
  );
}
