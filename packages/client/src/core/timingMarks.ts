// Named points of the editor's opening, left in the page's performance timeline: the browser's
// developer tools and the opening benchmark read them to tell where the time went. A mark
// costs about a microsecond; a browser without the timeline API simply gets none.

export type OpeningMark =
  | 'open:load-sent'
  | 'open:load-parsed'
  | 'open:snapshots-held'
  | 'open:stores-filled'
  | 'open:rendered'
  | 'editor:text-placed';

export function markOpening(name: OpeningMark): void {
  if (typeof performance !== 'undefined' && typeof performance.mark === 'function') performance.mark(name);
}
