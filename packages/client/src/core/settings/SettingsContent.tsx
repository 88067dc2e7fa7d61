import { ApiConfigSection } from './ApiConfigSection';
import { BackupsSection } from './BackupsSection';
import { DataDirSection } from './DataDirSection';

export function SettingsContent() {
  return (
    <div className="settings-page">
      <ApiConfigSection />
      <DataDirSection />
      <BackupsSection />
    </div>
  );
}
