import { hasBridge, invoke } from './bridge';

// The shell's permission set opens only these schemes; refuse others here too, so a page
// cannot even ask for file: or custom-protocol handlers.
const OPENABLE = /^(https?|mailto|tel):/i;

export async function openExternal(url: string): Promise<void> {
  if (!OPENABLE.test(url)) throw new Error(`不支持打开此类地址：${url}`);
  if (!hasBridge()) {
    // In a plain browser (the app's fallback when the desktop window cannot open) the
    // browser itself opens the address, in a new tab that cannot reach back to the app.
    openInNewTab(url);
    return;
  }
  await invoke('opener.openUrl', { url });
}

// An anchor rather than window.open, which the desktop start-up replaces with this module.
function openInNewTab(url: string): void {
  const anchor = document.createElement('a');
  anchor.href = url;
  anchor.target = '_blank';
  anchor.rel = 'noopener noreferrer';
  anchor.style.display = 'none';
  document.body.appendChild(anchor);
  anchor.click();
  anchor.remove();
}
