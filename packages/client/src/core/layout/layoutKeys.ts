/** Local storage key of the writing area's share of the editor row (a decimal text). */
export const EDITOR_SPLIT_KEY = 'quillora-editor-split';
