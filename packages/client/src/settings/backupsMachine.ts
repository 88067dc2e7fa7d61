// What the backups section is doing, as one reducer: the list, a "back up now" and a restore
// that waits for the user's confirmation (and, when the editor holds unsaved text, for the
// choice to save or drop it). Only one of create and restore runs at a time; a restore ends
// either back in the dialog with its reason or as done, never waiting for ever.

export interface BackupInfo {
  id: string;
  time: string;
  size: number;
  articleCount: number | null;
}

export type BackupsActivity =
  | { kind: 'idle' }
  | { kind: 'creating' }
  /** `unsaved`: the editor held unsaved text when the restore was asked for. */
  | { kind: 'confirming'; backup: BackupInfo; unsaved: boolean }
  | { kind: 'restoring'; backup: BackupInfo; unsaved: boolean }
  /** The data is replaced; the page reloads (or the writer reloads it). */
  | { kind: 'restored' };

export interface BackupsState {
  backups: BackupInfo[];
  loaded: boolean;
  activity: BackupsActivity;
  /** Message of the last failure, ready for the user; cleared by the next action. */
  error: string;
  /** True from a finished "back up now" until the next action. */
  justCreated: boolean;
}

export type BackupsEvent =
  | { type: 'loaded'; backups: BackupInfo[] }
  | { type: 'loadFailed'; message: string }
  | { type: 'createStarted' }
  | { type: 'created'; backups: BackupInfo[] }
  | { type: 'createFailed'; message: string }
  | { type: 'restoreAsked'; backup: BackupInfo; unsaved?: boolean }
  | { type: 'restoreCancelled' }
  | { type: 'restoreStarted' }
  | { type: 'restoreFailed'; message: string }
  | { type: 'restored' };

export const initialBackupsState: BackupsState = {
  backups: [],
  loaded: false,
  activity: { kind: 'idle' },
  error: '',
  justCreated: false,
};

export function backupsReducer(state: BackupsState, event: BackupsEvent): BackupsState {
  const busy = state.activity.kind === 'creating' || state.activity.kind === 'restoring';
  switch (event.type) {
    case 'loaded':
      return { ...state, backups: event.backups, loaded: true };
    case 'loadFailed':
      return { ...state, loaded: true, error: event.message };
    case 'createStarted':
      if (state.activity.kind !== 'idle') return state;
      return { ...state, activity: { kind: 'creating' }, error: '', justCreated: false };
    case 'created':
      if (state.activity.kind !== 'creating') return state;
      return { ...state, backups: event.backups, activity: { kind: 'idle' }, justCreated: true };
    case 'createFailed':
      if (state.activity.kind !== 'creating') return state;
      return { ...state, activity: { kind: 'idle' }, error: event.message };
    case 'restoreAsked':
      if (busy || state.activity.kind === 'restored') return state;
      return {
        ...state,
        activity: { kind: 'confirming', backup: event.backup, unsaved: Boolean(event.unsaved) },
        error: '',
        justCreated: false,
      };
    case 'restoreCancelled':
      if (state.activity.kind !== 'confirming') return state;
      return { ...state, activity: { kind: 'idle' } };
    case 'restoreStarted':
      if (state.activity.kind !== 'confirming') return state;
      return { ...state, activity: { ...state.activity, kind: 'restoring' }, error: '' };
    case 'restoreFailed':
      if (state.activity.kind !== 'restoring') return state;
      // The dialog stays open with the reason, so the user can pick another backup or cancel.
      return { ...state, activity: { ...state.activity, kind: 'confirming' }, error: event.message };
    case 'restored':
      if (state.activity.kind !== 'restoring') return state;
      return { ...state, activity: { kind: 'restored' }, error: '' };
  }
}

/** "12.3 MB", "840 KB": sizes of database files, never below one kilobyte. */
export function formatSize(bytes: number): string {
  if (bytes >= 1024 * 1024) return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}
