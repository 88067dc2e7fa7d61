import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { EditorPanel, type EditorPanelProps } from './EditorPanel';

const chapterView = (chapterId: string, title: string, text: string): EditorPanelProps => ({
  editable: false,
  hasView: true,
  viewKey: `chapter:${chapterId}`,
  contentLoading: false,
  content: '',
  onChange: () => {},
  displayContent: text,
  attachmentType: null,
  attachmentName: '',
  drafts: [],
  currentDraftId: '',
  hasMore: false,
  onSelectDraft: () => {},
  onDeleteDraft: () => {},
  onDeleteDrafts: () => {},
  onExpandDrafts: () => {},
  dirty: false,
  saving: false,
  onSave: () => {},
  viewTitle: title,
});

describe('the read-only view', () => {
  it('is another view for another chapter of the same title: it starts from its top', () => {
    const view = render(<EditorPanel {...chapterView('c1', '楔子', '第一处楔子。')} />);
    const first = view.container.querySelector('.editor-readonly');
    view.rerender(<EditorPanel {...chapterView('c2', '楔子', '第二处楔子。')} />);
    expect(view.container.querySelector('.editor-readonly')).not.toBe(first);
    // The same chapter with new text keeps its place.
    const second = view.container.querySelector('.editor-readonly');
    view.rerender(<EditorPanel {...chapterView('c2', '楔子', '第二处楔子，改过。')} />);
    expect(view.container.querySelector('.editor-readonly')).toBe(second);
  });
});
