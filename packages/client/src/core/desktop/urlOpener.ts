import { invoke } from './bridge';

// The shell's permission set opens only these schemes; refuse others here too, so a page
// cannot even ask for file: or custom-protocol handlers.
const OPENABLE = /^(https?|mailto|tel):/i;

export async function openExternal(url: string): Promise<void> {
  if (!OPENABLE.test(url)) throw new Error(`不支持打开此类地址：${url}`);
  await invoke('opener.openUrl', { url });
}
