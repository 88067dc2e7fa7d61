import { invoke } from './bridge';

export async function pickDirectory(title: string): Promise<string | null> {
  const chosen = await invoke<unknown>('dialog.open', { directory: true, multiple: false, title });
  return typeof chosen === 'string' && chosen.trim() !== '' ? chosen : null;
}
