import { describe, expect, test } from 'vitest';
import { backupsReducer, formatSize, initialBackupsState, type BackupInfo, type BackupsEvent, type BackupsState } from './backupsMachine';

const older: BackupInfo = { id: '20261216T080000000Z', time: '2026-12-16T08:00:00.000Z', size: 4096, articleCount: 2 };
const newer: BackupInfo = { id: '20261216T090000000Z', time: '2026-12-16T09:00:00.000Z', size: 8192, articleCount: 3 };

function run(events: BackupsEvent[]): BackupsState {
  return events.reduce(backupsReducer, initialBackupsState);
}

describe('backups section state', () => {
  const loaded: BackupsEvent = { type: 'loaded', backups: [older] };
  test.each<[string, BackupsEvent[], Partial<BackupsState>]>([
    ['loading fills the list', [loaded], { backups: [older], loaded: true, activity: { kind: 'idle' } }],
    ['a failed load says why', [{ type: 'loadFailed', message: 'boom' }], { loaded: true, error: 'boom' }],
    [
      'back up now refreshes the list and says so',
      [loaded, { type: 'createStarted' }, { type: 'created', backups: [newer, older] }],
      { backups: [newer, older], activity: { kind: 'idle' }, justCreated: true },
    ],
    [
      'a second "back up now" while one runs is ignored',
      [loaded, { type: 'createStarted' }, { type: 'createStarted' }],
      { activity: { kind: 'creating' } },
    ],
    [
      'a failed backup keeps the list and shows the reason',
      [loaded, { type: 'createStarted' }, { type: 'createFailed', message: 'disk full' }],
      { backups: [older], activity: { kind: 'idle' }, error: 'disk full', justCreated: false },
    ],
    [
      'no restore can be asked while a backup runs',
      [loaded, { type: 'createStarted' }, { type: 'restoreAsked', backup: older }],
      { activity: { kind: 'creating' } },
    ],
    [
      'cancel closes the confirmation without restoring',
      [loaded, { type: 'restoreAsked', backup: older }, { type: 'restoreCancelled' }],
      { activity: { kind: 'idle' } },
    ],
    [
      'a refused restore keeps the dialog open with the reason',
      [loaded, { type: 'restoreAsked', backup: older }, { type: 'restoreStarted' }, { type: 'restoreFailed', message: 'damaged' }],
      { activity: { kind: 'confirming', backup: older, unsaved: false }, error: 'damaged' },
    ],
    [
      'the dialog cannot be cancelled while the restore runs',
      [loaded, { type: 'restoreAsked', backup: older }, { type: 'restoreStarted' }, { type: 'restoreCancelled' }],
      { activity: { kind: 'restoring', backup: older, unsaved: false } },
    ],
    [
      'unsaved editor text is remembered with the question',
      [loaded, { type: 'restoreAsked', backup: older, unsaved: true }],
      { activity: { kind: 'confirming', backup: older, unsaved: true } },
    ],
    [
      'a save of that text that fails brings the question back, still about unsaved text',
      [loaded, { type: 'restoreAsked', backup: older, unsaved: true }, { type: 'restoreStarted' }, { type: 'restoreFailed', message: 'not saved' }],
      { activity: { kind: 'confirming', backup: older, unsaved: true }, error: 'not saved' },
    ],
    [
      'a finished restore leaves "restoring" even when the page does not reload',
      [loaded, { type: 'restoreAsked', backup: older }, { type: 'restoreStarted' }, { type: 'restored' }],
      { activity: { kind: 'restored' }, error: '' },
    ],
    [
      'after a restore no other one is asked for on the replaced data',
      [loaded, { type: 'restoreAsked', backup: older }, { type: 'restoreStarted' }, { type: 'restored' }, { type: 'restoreAsked', backup: newer }],
      { activity: { kind: 'restored' } },
    ],
    [
      'asking again clears an old failure',
      [loaded, { type: 'createStarted' }, { type: 'createFailed', message: 'x' }, { type: 'restoreAsked', backup: older }],
      { error: '', activity: { kind: 'confirming', backup: older, unsaved: false } },
    ],
  ])('%s', (_name, events, expected) => {
    expect(run(events)).toMatchObject(expected);
  });

  test('sizes read as KB or MB', () => {
    expect([0, 1536, 1024 * 1024 * 12.34].map(formatSize)).toEqual(['1 KB', '2 KB', '12.3 MB']);
  });
});
