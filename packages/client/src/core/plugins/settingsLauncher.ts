// The function that opens the settings UI; the last registration wins.
let launcher: (() => void) | undefined;

export function registerSettingsLauncher(fn: () => void): void {
  launcher = fn;
}

export function getSettingsLauncher(): (() => void) | undefined {
  return launcher;
}
