import { useState } from 'react';
import { useT } from '../i18n';
import { getSettingsLauncher } from '../plugins/settingsLauncher';
import { SlotHost } from '../plugins/SlotHost';
import { Icon } from '../ui/Icon';

/** The gear: opens the registered settings UI, or else the menu a plugin puts in the "gear.menu" slot. */
export function SettingsButton({ showReviewStyle }: { showReviewStyle: boolean }) {
  const t = useT();
  const [menuOpen, setMenuOpen] = useState(false);
  const opensMenu = !getSettingsLauncher();
  return (
    <div className="settings-anchor">
      <button
        type="button"
        className="icon-btn hover-accent"
        aria-label={t('a11y.settings')}
        aria-haspopup={opensMenu ? 'menu' : 'dialog'}
        aria-expanded={opensMenu ? menuOpen : undefined}
        data-settings-button
        onClick={() => {
          const launch = getSettingsLauncher();
          if (launch) launch();
          else setMenuOpen(!menuOpen);
        }}
      >
        <Icon name="gear" size={24} />
      </button>
      {menuOpen && <SlotHost slot="gear.menu" ctx={{ showReviewStyle, onClose: () => setMenuOpen(false) }} />}
    </div>
  );
}
