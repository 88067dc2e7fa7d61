// What the backups section is doing, as one reducer: the list, a "back up now" and a restore
// that waits for the user's confirmation. Only one of create and restore runs at a time.

export interface BackupInfo {
  id: string;
  time: string;
  size: number;
  articleCount: number | null;
}

export type BackupsActivity =
  | { kind: 'idle' }
  | { kind: 'creating' }
  | { kind: 'confirming'; backup: BackupInfo }
  | { kind: 'restoring'; backup: BackupInfo };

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
  | { type: 'restoreAsked'; backup: BackupInfo }
  | { type: 'restoreCancelled' }
  | { type: 'restoreStarted' }
  | { type: 'restoreFailed'; message: string };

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
      if (busy) return state;
      return { ...state, activity: { kind: 'confirming', backup: event.backup }, error: '', justCreated: false };
    case 'restoreCancelled':
      if (state.activity.kind !== 'confirming') return state;
      return { ...state, activity: { kind: 'idle' } };
    case 'restoreStarted':
      if (state.activity.kind !== 'confirming') return state;
      return { ...state, activity: { kind: 'restoring', backup: state.activity.backup } };
    case 'restoreFailed':
      if (state.activity.kind !== 'restoring') return state;
      // The dialog stays open with the reason, so the user can pick another backup or cancel.
      return { ...state, activity: { kind: 'confirming', backup: state.activity.backup }, error: event.message };
  }
}

/** "12.3 MB", "840 KB": sizes of database files, never below one kilobyte. */
export function formatSize(bytes: number): string {
  if (bytes >= 1024 * 1024) return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}
