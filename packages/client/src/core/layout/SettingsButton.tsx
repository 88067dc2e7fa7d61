import { useState } from 'react';
import { getSettingsLauncher } from '../plugins/settingsLauncher';
import { SlotHost } from '../plugins/SlotHost';
import { Icon } from '../ui/Icon';

/** The gear: opens the registered settings UI, or else the menu a plugin puts in the "gear.menu" slot. */
export function SettingsButton({ showReviewStyle }: { showReviewStyle: boolean }) {
  const [menuOpen, setMenuOpen] = useState(false);
  return (
    <div className="settings-anchor">
      <button
        type="button"
        className="icon-btn hover-accent"
        aria-label="settings"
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
