import type { Version } from '../types';
import type { EditorTextEvent, EditorTextState } from './editorText';
import type { TargetAdapter } from './targetAdapters';

export interface VersionActionContext {
  docId: string;
  target: TargetAdapter | null;
  /** The editor text state as it is now (not as of the last render). */
  state: () => EditorTextState;
  send: (event: EditorTextEvent) => void;
}

/** Choosing, deleting and expanding the versions of the edited target. */
export function versionActions(ctx: () => VersionActionContext) {
  /** Sends the event only while the editor still shows the target the action began on. */
  const sendFor = (begunOn: string, event: EditorTextEvent) => {
    const c = ctx();
    if (c.state().target === begunOn) c.send(event);
  };

  const afterDeletion = (begunOn: string, target: TargetAdapter, wasCurrent: boolean) =>
    sendFor(begunOn, {
      type: 'versionDeleted',
      wasCurrent,
      base: target.read().current?.content ?? '',
      baseId: target.read().current?.id ?? '',
    });

  return {
    async select(version: Version) {
      const { docId, target, state, send } = ctx();
      if (!docId || !target) return;
      const before = state();
      send({ type: 'versionChosen', text: version.content, versionId: version.id });
      if (version.id === target.read().current?.id) return;
      try {
        await target.choose(docId, version.id);
      } catch (err) {
        console.error('[handleDraftSelect]', err);
        sendFor(before.target, { type: 'versionChoiceFailed', before });
      }
    },

    async remove(versionId: string) {
      const { docId, target, state } = ctx();
      if (!docId || !target) return;
      const begunOn = state().target;
      const wasCurrent = versionId === target.read().current?.id;
      await target.remove(docId, versionId);
      afterDeletion(begunOn, target, wasCurrent);
    },

    async removeMany(versionIds: string[]) {
      const { docId, target, state } = ctx();
      if (!docId || !target || versionIds.length === 0) return;
      const begunOn = state().target;
      const wasCurrent = versionIds.includes(target.read().current?.id ?? '');
      for (const id of versionIds) await target.remove(docId, id);
      afterDeletion(begunOn, target, wasCurrent);
    },

    expand(): Promise<void> {
      const { docId, target } = ctx();
      return docId && target ? target.expand(docId) : Promise.resolve();
    },
  };
}
