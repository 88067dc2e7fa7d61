import { AdvancedAiSection } from './AdvancedAiSection';
import { ApiConfigSection } from './ApiConfigSection';
import { BackupsSection } from './BackupsSection';
import { DataDirSection } from './DataDirSection';

export function SettingsContent() {
  return (
    <div className="settings-page">
      <ApiConfigSection />
      <AdvancedAiSection />
      <DataDirSection />
      <BackupsSection />
    </div>
  );
}
