import { describe, expect, it } from 'vitest';
import { baseMoved, editorTextReducer, initialEditorText, type EditorTextEvent, type EditorTextState } from './editorText';

const P1 = 'd1\np:c1/p1';
const P2 = 'd1\np:c1/p2';
// A version's id is named after its text here, so a changed text is a changed version.
const idOf = (text: string) => `v:${text}`;
const open = (target: string, base: string): EditorTextEvent[] => [
  { type: 'targetChanged', target, loading: true },
  { type: 'loaded', target, base, baseId: idOf(base) },
];
const run = (events: EditorTextEvent[]) => events.reduce(editorTextReducer, initialEditorText);

type Row = [name: string, events: EditorTextEvent[], expected: Partial<EditorTextState>];

describe('editor text machine', () => {
  const rows: Row[] = [
    ['opening a paragraph shows its current version', open(P1, 'stored'), { content: 'stored', dirty: false, loading: false }],
    ['typing marks the text dirty', [...open(P1, 'stored'), { type: 'typed', text: 'new' }], { content: 'new', dirty: true }],
    [
      'a store change never replaces typed text',
      [...open(P1, 'stored'), { type: 'typed', text: 'mine' }, { type: 'loaded', target: P1, base: 'elsewhere', baseId: idOf('elsewhere') }],
      { content: 'mine', base: 'elsewhere', dirty: true },
    ],
    [
      'discard while the action keeps the target (delete a non-current version) shows the stored text',
      [
        ...open(P1, 'stored'),
        { type: 'typed', text: 'draft' },
        { type: 'discarded' },
        { type: 'versionDeleted', wasCurrent: false, base: 'stored', baseId: idOf('stored') },
      ],
      { content: 'stored', dirty: false },
    ],
    [
      'discard then clicking the paragraph already open shows the stored text',
      [...open(P1, 'stored'), { type: 'typed', text: 'draft' }, { type: 'discarded' }],
      { content: 'stored', dirty: false },
    ],
    [
      'discard then deleting the current version shows the new current version',
      [
        ...open(P1, 'v2 text'),
        { type: 'typed', text: 'draft' },
        { type: 'discarded' },
        { type: 'versionDeleted', wasCurrent: true, base: 'v1 text', baseId: idOf('v1 text') },
      ],
      { content: 'v1 text', base: 'v1 text', dirty: false },
    ],
    [
      'after discarding, the next store change is shown again',
      [...open(P1, 'a'), { type: 'typed', text: 'x' }, { type: 'discarded' }, { type: 'loaded', target: P1, base: 'b', baseId: idOf('b') }],
      { content: 'b', dirty: false },
    ],
    [
      'a save of the shown text clears dirty',
      [...open(P1, 'a'), { type: 'typed', text: 'b' }, { type: 'saveStarted' }, { type: 'saved', target: P1, text: 'b', versionId: idOf('b') }],
      { content: 'b', base: 'b', dirty: false, saving: false },
    ],
    [
      'typing during the save keeps the newer text unsaved',
      [
        ...open(P1, 'a'),
        { type: 'typed', text: 'b' },
        { type: 'saveStarted' },
        { type: 'typed', text: 'bc' },
        { type: 'saved', target: P1, text: 'b', versionId: idOf('b') },
      ],
      { content: 'bc', base: 'b', dirty: true, saving: false },
    ],
    [
      'a failed save keeps the text and dirty',
      [...open(P1, 'a'), { type: 'typed', text: 'b' }, { type: 'saveStarted' }, { type: 'saveFailed' }],
      { content: 'b', dirty: true, saving: false },
    ],
    [
      'a save that ends after switching away leaves the new target alone but ends the saving flag',
      [
        ...open(P1, 'a'),
        { type: 'typed', text: 'b' },
        { type: 'saveStarted' },
        ...open(P2, 'other'),
        { type: 'saved', target: P1, text: 'b', versionId: idOf('b') },
      ],
      { target: P2, content: 'other', dirty: false, saving: false },
    ],
    [
      'a save keeps its flag across a target change so no second save starts',
      [...open(P1, 'a'), { type: 'typed', text: 'b' }, { type: 'saveStarted' }, ...open(P2, 'other')],
      { saving: true },
    ],
    [
      'a reply for the previous target is ignored',
      [...open(P1, 'a'), { type: 'targetChanged', target: P2, loading: true }, { type: 'loaded', target: P1, base: 'late', baseId: idOf('late') }],
      { target: P2, content: '', loading: true },
    ],
    [
      'a restored snapshot is dirty and survives store changes',
      [
        { type: 'targetChanged', target: P1, loading: true },
        { type: 'loaded', target: P1, base: 'stored', baseId: idOf('stored'), restored: { text: 'snap', typedOn: idOf('stored') } },
        { type: 'loaded', target: P1, base: 'stored', baseId: idOf('stored') },
      ],
      { content: 'snap', base: 'stored', dirty: true, loading: false },
    ],
    [
      'choosing a version shows it and drops the unsaved text',
      [...open(P1, 'a'), { type: 'typed', text: 'x' }, { type: 'discarded' }, { type: 'versionChosen', text: 'old', versionId: idOf('old') }],
      { content: 'old', base: 'old', dirty: false },
    ],
    [
      'a failed choice brings back exactly what was there: a clean text stays clean',
      [
        ...open(P1, 'a'),
        { type: 'versionChosen', text: 'old', versionId: idOf('old') },
        { type: 'versionChoiceFailed', before: { content: 'a', base: 'a', baseId: idOf('a'), typedOn: idOf('a'), dirty: false } },
      ],
      { content: 'a', base: 'a', dirty: false },
    ],
    [
      'a failed choice of a text restored unsaved brings it back unsaved',
      [
        ...open(P1, 'a'),
        { type: 'versionChosen', text: 'old', versionId: idOf('old') },
        { type: 'versionChoiceFailed', before: { content: 'snap', base: 'a', baseId: idOf('a'), typedOn: idOf('a'), dirty: true } },
      ],
      { content: 'snap', base: 'a', dirty: true },
    ],
    [
      'typing while a choice runs: its failure changes only the base, never the box',
      [
        ...open(P1, 'a'),
        { type: 'versionChosen', text: 'old', versionId: idOf('old') },
        { type: 'typed', text: 'old, edited' },
        { type: 'versionChoiceFailed', before: { content: 'a', base: 'a', baseId: idOf('a'), typedOn: idOf('a'), dirty: false } },
      ],
      { content: 'old, edited', base: 'a', dirty: true },
    ],
    [
      'a choice that lands while the writer types changes only the base',
      [...open(P1, 'a'), { type: 'typed', text: 'typing' }, { type: 'versionChosen', text: 'old', versionId: idOf('old') }],
      { content: 'typing', base: 'old', dirty: true },
    ],
    [
      'deleting the current version while the writer types keeps the typed text',
      [
        ...open(P1, 'v2 text'),
        { type: 'typed', text: 'typing on' },
        { type: 'versionDeleted', wasCurrent: true, base: 'v1 text', baseId: idOf('v1 text') },
      ],
      { content: 'typing on', base: 'v1 text', dirty: true },
    ],
    ['typing back to the stored text leaves nothing to save', [...open(P1, 'a'), { type: 'typed', text: 'ab' }, { type: 'typed', text: 'a' }], { content: 'a', dirty: false }],
    [
      'typing back to the old text while its replacement is saved is unsaved once the save lands',
      [
        ...open(P1, 'a'),
        { type: 'typed', text: 'b' },
        { type: 'saveStarted' },
        { type: 'typed', text: 'a' },
        { type: 'saved', target: P1, text: 'b', versionId: idOf('b') },
      ],
      { content: 'a', base: 'b', dirty: true },
    ],
    [
      'versions that failed to load shut the box until a retry brings them',
      [{ type: 'targetChanged', target: P1, loading: true }, { type: 'loadFailed', target: P1, failure: 'versions' }],
      { loading: false, failure: 'versions' },
    ],
    [
      'a retry waits again, and the text opens the box',
      [
        { type: 'targetChanged', target: P1, loading: true },
        { type: 'loadFailed', target: P1, failure: 'versions' },
        { type: 'retried', target: P1 },
        { type: 'loaded', target: P1, base: 'stored', baseId: idOf('stored') },
      ],
      { loading: false, failure: null, content: 'stored' },
    ],
    [
      'a failed reload of a text already shown leaves the box open',
      [...open(P1, 'stored'), { type: 'loadFailed', target: P1, failure: 'versions' }],
      { loading: false, failure: null, content: 'stored' },
    ],
    [
      'the view of a deleted paragraph clears: no text is left to review',
      [...open(P1, 'gone'), { type: 'targetChanged', target: 'd1\n', loading: false }],
      { content: '', base: '', dirty: false },
    ],
    [
      'a failed version load ends the loading state of its own target only',
      [{ type: 'targetChanged', target: P1, loading: true }, { type: 'loadFailed', target: P2, failure: 'versions' }],
      { loading: true },
    ],
    [
      'unread unsaved text shuts the box until a retry reads it',
      [{ type: 'targetChanged', target: P1, loading: true }, { type: 'loadFailed', target: P1, failure: 'snapshots' }],
      { loading: false, failure: 'snapshots' },
    ],
    [
      'typing is refused while the box waits for unsaved text that could not be read',
      [{ type: 'targetChanged', target: P1, loading: true }, { type: 'loadFailed', target: P1, failure: 'snapshots' }, { type: 'typed', text: 'x' }],
      { content: '', dirty: false },
    ],
    [
      'typing is refused while a replace changes the shown target',
      [...open(P1, 'a'), { type: 'replaceStarted', target: P1 }, { type: 'typed', text: 'a, typed' }],
      { content: 'a', dirty: false, replacing: true },
    ],
    [
      'the replaced text is shown, and typing goes on once the replace ends',
      [
        ...open(P1, 'a'),
        { type: 'replaceStarted', target: P1 },
        { type: 'loaded', target: P1, base: 'A', baseId: idOf('A') },
        { type: 'replaceEnded', target: P1 },
        { type: 'typed', text: 'A, typed' },
      ],
      { content: 'A, typed', base: 'A', typedOn: idOf('A'), dirty: true, replacing: false },
    ],
    [
      'a replace of another target leaves typing alone',
      [...open(P1, 'a'), { type: 'replaceStarted', target: P2 }, { type: 'typed', text: 'a, typed' }],
      { content: 'a, typed', replacing: false },
    ],
    [
      'a version made elsewhere under unsaved text keeps the text on the version it was typed on',
      [...open(P1, 'a'), { type: 'typed', text: 'mine' }, { type: 'loaded', target: P1, base: 'theirs', baseId: idOf('theirs') }],
      { content: 'mine', base: 'theirs', baseId: idOf('theirs'), typedOn: idOf('a'), dirty: true },
    ],
    [
      'keeping the text over it makes it unsaved text on the new version',
      [
        ...open(P1, 'a'),
        { type: 'typed', text: 'mine' },
        { type: 'loaded', target: P1, base: 'theirs', baseId: idOf('theirs') },
        { type: 'mineKept' },
      ],
      { content: 'mine', typedOn: idOf('theirs'), dirty: true },
    ],
    [
      'discarding it shows the version made elsewhere',
      [
        ...open(P1, 'a'),
        { type: 'typed', text: 'mine' },
        { type: 'loaded', target: P1, base: 'theirs', baseId: idOf('theirs') },
        { type: 'discarded' },
      ],
      { content: 'theirs', typedOn: idOf('theirs'), dirty: false },
    ],
    [
      'a snapshot restored on a version no longer current stays on it',
      [
        { type: 'targetChanged', target: P1, loading: true },
        { type: 'loaded', target: P1, base: 'theirs', baseId: idOf('theirs'), restored: { text: 'mine', typedOn: idOf('a') } },
      ],
      { content: 'mine', typedOn: idOf('a'), dirty: true },
    ],
    [
      'text typed during the writer\'s own save goes on from the version it made',
      [
        ...open(P1, 'a'),
        { type: 'typed', text: 'b' },
        { type: 'saveStarted' },
        { type: 'typed', text: 'bc' },
        { type: 'saved', target: P1, text: 'b', versionId: idOf('b') },
        { type: 'loaded', target: P1, base: 'b', baseId: idOf('b') },
      ],
      { content: 'bc', typedOn: idOf('b'), baseId: idOf('b'), dirty: true },
    ],
  ];
  it.each(rows)('%s', (_name, events, expected) => {
    expect(run(events)).toMatchObject(expected);
  });
});

describe('text whose version moved under it', () => {
  const typedThenMoved: EditorTextEvent[] = [
    ...open(P1, 'a'),
    { type: 'typed', text: 'mine' },
    { type: 'loaded', target: P1, base: 'theirs', baseId: idOf('theirs') },
  ];
  it.each<[string, EditorTextEvent[], boolean]>([
    ['a version made elsewhere moves it', typedThenMoved, true],
    ['keeping it ends that', [...typedThenMoved, { type: 'mineKept' }], false],
    ['typing back to the version made elsewhere ends that', [...typedThenMoved, { type: 'typed', text: 'theirs' }], false],
    ['the writer\'s own choice of a version does not', [...open(P1, 'a'), { type: 'typed', text: 'mine' }, { type: 'versionChosen', text: 'old', versionId: idOf('old') }], false],
    ['the writer\'s own deletion of the current version does not', [...open(P1, 'a'), { type: 'typed', text: 'mine' }, { type: 'versionDeleted', wasCurrent: true, base: 'old', baseId: idOf('old') }], false],
    ['a clean text is never moved: it shows the new version', [...open(P1, 'a'), { type: 'loaded', target: P1, base: 'theirs', baseId: idOf('theirs') }], false],
  ])('%s', (_name, events, moved) => {
    expect(baseMoved(run(events))).toBe(moved);
  });
});
