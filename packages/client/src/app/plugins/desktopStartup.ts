// Start-up of the built-in "desktop" plugin: ties the page to the shell's menu, window
// title, browser and folder dialog. Every step also runs in an ordinary browser, where the
// calls to the shell are skipped by the bridge module.
import { registerSettingsLauncher } from '../../core/plugins/settingsLauncher';
import { registerDirectoryPicker } from '../../settings/directoryPicker';
import { closeSettingsDialog, openSettingsDialog, toggleSettingsDialog } from '../../settings/settingsDialogStore';
import { requestGoHome } from '../../core/router';
import { loadUrlOpener, pickFolder } from '../../core/desktop/openers';
import { installCloseListener } from '../../core/desktop/closeRequest';
import { startTitleSync } from '../../core/desktop/titleSync';
import { isComposingKey } from '../../core/ui/composition';

export const PICK_FOLDER_TITLE = '选择数据保存目录';

function onKeyDown(event: KeyboardEvent): void {
  if ((event.ctrlKey || event.metaKey) && event.key === '/') {
    event.preventDefault();
    toggleSettingsDialog();
  } else if (event.key === 'Escape' && !isComposingKey(event)) {
    closeSettingsDialog();
  }
}

export async function desktopStartup(): Promise<void> {
  document.body.classList.add('quillora-desktop');
  registerSettingsLauncher(openSettingsDialog);
  registerDirectoryPicker(async () => {
    try {
      return await pickFolder(PICK_FOLDER_TITLE);
    } catch (err) {
      console.error('[desktop] pickDataDirectory failed', err);
      return null;
    }
  });

  const { openExternal } = await loadUrlOpener();

  window.open = ((url?: string | URL) => {
    const target = url == null ? '' : String(url);
    if (!target) return null;
    if (/^https?:\/\//i.test(target)) {
      openExternal(target).catch((err) => console.error('[desktop] openUrl failed', err));
    } else {
      window.location.href = target;
    }
    return null;
  }) as typeof window.open;

  window.addEventListener('quillora:open-settings', openSettingsDialog);
  // Through the page that holds unsaved text, if one does: it asks before the list replaces it.
  window.addEventListener('quillora:go-home', requestGoHome);
  installCloseListener();
  window.addEventListener('keydown', onKeyDown);
  startTitleSync();
}
