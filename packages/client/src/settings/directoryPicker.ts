import { hasBridge } from '../core/desktop/bridge';

type DirectoryPicker = () => Promise<string | null | undefined>;

let picker: DirectoryPicker | undefined;

export function registerDirectoryPicker(fn: DirectoryPicker): void {
  picker = fn;
}

/** Nothing unless the shell's bridge is there and a picker was registered. */
export async function pickDataDirectory(): Promise<string | null> {
  if (!hasBridge() || !picker) return null;
  return (await picker()) ?? null;
}
