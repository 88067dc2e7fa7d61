import { localize } from '../core/i18n';
import type { Attachment, AttachmentSlot } from './types';

function slotNames(slot: AttachmentSlot): string[] {
  if (typeof slot.name === 'string') return [slot.name];
  return [slot.name?.zh ?? '', slot.name?.en ?? ''];
}

/**
 * An attachment's own name wins only when it is a real rename: a name equal to the slot's type
 * or to one of its stock names is shown as the slot's name in the current language.
 */
export function attachmentDisplayName(slot: AttachmentSlot, attachment?: Attachment | null): string {
  const own = attachment?.name;
  if (own && own !== slot.type && !slotNames(slot).includes(own)) return own;
  return localize(slot.name);
}

/** The slot's localized name, or the type itself when the template has no such slot. */
export function slotName(slots: AttachmentSlot[] | undefined, type: string): string {
  const slot = slots?.find((s) => s.type === type);
  return slot ? localize(slot.name) : type;
}
