import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, fakeRpc } from '../testing/fakeRpc';
import { resetWorkspaceStores } from '../testing/resetStores';
import { useAttachmentStore } from '../stores/attachmentStore';
import type { Attachment } from '../types';
import { loadRememberedAttachment } from './rememberedAttachment';
import { loadRememberedView } from './rememberedView';

const version = (id: string) => ({ id, content: `text ${id}`, timeCreated: '2026-01-01T00:00:00Z' });
const attachment = (type: string, currentDraftId: string): Attachment => ({ id: `a-${type}`, type, name: type, currentDraftId }) as Attachment;
const LEFT_ON = { type: 'attachment', attachmentId: 'outline' } as const;
// The outline's current version is the oldest of seven: the window must keep it after the newest five.
const SEVEN = ['v7', 'v6', 'v5', 'v4', 'v3', 'v2', 'v1'].map(version);

const yes = (): boolean => true;
const no = (): boolean => false;
const held = () => useAttachmentStore.getState();

let rpc: ReturnType<typeof fakeRpc>;
beforeEach(() => {
  resetWorkspaceStores();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  rpc?.restore();
  vi.restoreAllMocks();
});

describe('the attachment an article was left on, loaded ahead of the article', () => {
  it('asks for records and versions at once and cuts the window around the current version, whichever answers first', async () => {
    const records = deferred<Attachment[]>();
    rpc = fakeRpc({ 'attachments.list': () => records.promise, 'attachmentDrafts.list': () => SEVEN });
    const loading = loadRememberedView('d1', LEFT_ON, Promise.resolve(), yes);
    await vi.waitFor(() => expect(rpc.count('attachmentDrafts.list')).toBe(1));
    expect(rpc.count('attachments.list')).toBe(1);
    expect(rpc.calls.find((c) => c.action === 'attachmentDrafts.list')?.params).toMatchObject({ docId: 'd1', type: 'outline', limit: 6 });
    records.resolve([attachment('outline', 'v1'), attachment('characters', 'w1')]);
    expect(await loading).toEqual({ type: 'attachment', attachmentType: 'outline' });
    expect(held().draftsByAttachment.outline.map((v) => v.id)).toEqual(['v7', 'v6', 'v5', 'v4', 'v3', 'v1']);
    expect(held().hasMoreByAttachment.outline).toBe(true);
    expect(held().attachments.outline.currentDraftId).toBe('v1');
  });

  it('waits for the unsaved text before the attachment can be shown', async () => {
    rpc = fakeRpc({ 'attachments.list': () => [attachment('outline', 'v1')], 'attachmentDrafts.list': () => [version('v1')] });
    const snapshots = deferred<void>();
    let settled = false;
    const loading = loadRememberedAttachment('d1', LEFT_ON, snapshots.promise, yes).then((r) => ((settled = true), r));
    await vi.waitFor(() => expect(held().draftsByAttachment.outline).toBeDefined());
    expect(settled).toBe(false);
    snapshots.resolve();
    expect(await loading).toBe('outline');
  });

  it.each([
    ['no view is remembered', null, {}, yes],
    ['the full text was left open', { type: 'fulltext' }, {}, yes],
    ['a damaged view names no attachment', { type: 'attachment' }, {}, yes],
    ['the attachment was never made', LEFT_ON, { records: [attachment('characters', 'w1')] }, yes],
    ['the records cannot be read', LEFT_ON, { recordsFail: true }, yes],
    ['the versions cannot be read', LEFT_ON, { versionsFail: true }, yes],
    ['another article was opened meanwhile', LEFT_ON, {}, no],
  ] as const)('resolves to null when %s, and the article opens as usual', async (_case, view, how, stillCurrent) => {
    const h = how as { records?: Attachment[]; recordsFail?: boolean; versionsFail?: boolean };
    rpc = fakeRpc({
      'attachments.list': () => {
        if (h.recordsFail) throw new Error('network');
        return h.records ?? [attachment('outline', 'v1')];
      },
      'attachmentDrafts.list': () => {
        if (h.versionsFail) throw new Error('network');
        return [version('v1')];
      },
    });
    expect(await loadRememberedView('d1', view as never, Promise.resolve(), stillCurrent)).toBeNull();
  });

  it('replies for an article no longer open are not applied to the one that is', async () => {
    const versions = deferred<unknown>();
    rpc = fakeRpc({ 'attachments.list': () => [attachment('outline', 'v1')], 'attachmentDrafts.list': () => versions.promise });
    const loading = loadRememberedAttachment('d1', LEFT_ON, Promise.resolve(), no);
    await vi.waitFor(() => expect(rpc.count('attachmentDrafts.list')).toBe(1));
    // The writer went to another article: the store now belongs to d2.
    useAttachmentStore.setState({ docId: 'd2', attachments: {}, draftsByAttachment: {}, hasMoreByAttachment: {} });
    versions.resolve([version('v1')]);
    expect(await loading).toBeNull();
    expect(held().draftsByAttachment).toEqual({});
  });
});

describe('replies asked for before a save of the attachment shown ahead', () => {
  /** The outline loaded ahead with versions v2 (current) and v1, then saved as v3 here. */
  async function savedAhead(askedBefore: () => void) {
    rpc = fakeRpc({
      'attachments.list': () => [attachment('outline', 'v2')],
      'attachmentDrafts.list': () => [version('v2'), version('v1')],
      'attachmentDrafts.create': () => version('v3'),
    });
    await loadRememberedAttachment('d1', LEFT_ON, Promise.resolve(), yes);
    askedBefore();
    await held().createDraft('d1', 'outline', 'text v3');
  }

  it("the article's reply keeps the new version current, and takes the attachments not changed here", async () => {
    let bootAskedAt = 0;
    await savedAhead(() => (bootAskedAt = held().generation()));
    held().applyLoaded(
      'd1',
      [attachment('outline', 'v2'), attachment('characters', 'w1')],
      { outline: [version('v2'), version('v1')], characters: [version('w1')] },
      bootAskedAt,
    );
    expect(held().attachments.outline.currentDraftId).toBe('v3');
    expect(held().draftsByAttachment.outline.map((v) => v.id)).toEqual(['v3', 'v2', 'v1']);
    expect(held().attachments.characters.currentDraftId).toBe('w1');
    expect(held().draftsByAttachment.characters.map((v) => v.id)).toEqual(['w1']);
  });

  it('a list of the records asked for before the save keeps the new version current', async () => {
    const list = deferred<Attachment[]>();
    await savedAhead(() => {
      rpc.handlers['attachments.list'] = () => list.promise;
      void held().loadAttachments('d1');
    });
    list.resolve([attachment('outline', 'v2'), attachment('characters', 'w1')]);
    await vi.waitFor(() => expect(held().attachments.characters).toBeDefined());
    expect(held().attachments.outline.currentDraftId).toBe('v3');
  });

  it('without a save in between, the reply is taken as it is', async () => {
    rpc = fakeRpc({ 'attachments.list': () => [attachment('outline', 'v1')], 'attachmentDrafts.list': () => [version('v1')] });
    const bootAskedAt = held().generation();
    await loadRememberedAttachment('d1', LEFT_ON, Promise.resolve(), yes);
    held().applyLoaded('d1', [attachment('outline', 'v9')], { outline: [version('v9'), version('v1')] }, bootAskedAt);
    expect(held().attachments.outline.currentDraftId).toBe('v9');
    expect(held().draftsByAttachment.outline.map((v) => v.id)).toEqual(['v9', 'v1']);
  });
});
