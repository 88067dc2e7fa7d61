/** What a version deletion answers: the owner's current version after it, when the service says. */
export function currentAfterDelete(reply: unknown): string | undefined {
  if (reply && typeof reply === 'object' && typeof (reply as { currentDraftId?: unknown }).currentDraftId === 'string') {
    return (reply as { currentDraftId: string }).currentDraftId;
  }
  return undefined;
}
