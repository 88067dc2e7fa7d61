// URL opening and folder picking live in their own chunks, loaded on first use. They sit
// apart from the bridge because those chunks call the bridge themselves.

export function loadUrlOpener() {
  return import('./urlOpener');
}

export async function openUrl(url: string): Promise<void> {
  const { openExternal } = await loadUrlOpener();
  await openExternal(url);
}

export async function pickFolder(title: string): Promise<string | null> {
  const { pickDirectory } = await import('./folderPicker');
  return pickDirectory(title);
}
