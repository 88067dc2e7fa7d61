// Client state that outlives a page (language, theme, layout, unsaved text) goes through
// these two functions so every value is wrapped the same way and storage failures never
// reach the caller: the UI must keep working when storage is full or disabled.

/** Resolves to false when the value could not be stored (storage full or unavailable). */
export function setStorage(key: string, value: unknown): boolean {
  try {
    window.localStorage.setItem(key, JSON.stringify({ data: value }));
    return true;
  } catch {
    // The value does not persist; callers that protect user text tell the user.
    return false;
  }
}

export function getStorage<T = unknown>(key: string): T | null {
  try {
    const text = window.localStorage.getItem(key);
    if (text == null) return null;
    const parsed: unknown = JSON.parse(text);
    if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
    if (!('data' in parsed)) return null;
    const data = (parsed as { data: unknown }).data;
    // Empty values read back as "nothing stored", so callers need one check only.
    if (data === '' || data === 0 || data === false || data == null) return null;
    return data as T;
  } catch {
    return null;
  }
}
