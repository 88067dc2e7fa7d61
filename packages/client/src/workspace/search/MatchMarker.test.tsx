import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { MatchMarker } from './MatchMarker';
import { markTargetKey, useMatchMarkStore } from './matchMarkStore';

const P1 = markTargetKey('c1', 'p1', null);

/** The editor's text box and the marker, as the editor page draws them. */
function Editor({ targetKey, content, loading = false }: { targetKey: string; content: string; loading?: boolean }) {
  return (
    <>
      <textarea className="editor-textarea" value={content} readOnly />
      <MatchMarker targetKey={targetKey} content={content} loading={loading} />
    </>
  );
}
const box = () => document.querySelector('textarea')!;
const selected = () => box().value.slice(box().selectionStart, box().selectionEnd);

afterEach(() => useMatchMarkStore.setState({ mark: null }));

describe('the match mark of a search hit', () => {
  it('selects the match once the hit’s text is in the box', () => {
    const view = render(<Editor targetKey="" content="" />);
    act(() => useMatchMarkStore.getState().request({ targetKey: P1, query: '黛玉', offset: 2, length: 2 }));
    view.rerender(<Editor targetKey={P1} content="" loading />);
    expect(useMatchMarkStore.getState().mark).not.toBeNull();
    view.rerender(<Editor targetKey={P1} content="林妹妹黛玉进府" />);
    expect(selected()).toBe('黛玉');
    expect(useMatchMarkStore.getState().mark).toBeNull();
  });

  it('is dropped when the opened text does not hold the match, so later typing never moves the caret', () => {
    const view = render(<Editor targetKey={P1} content="别的字" />);
    act(() => useMatchMarkStore.getState().request({ targetKey: P1, query: '黛玉', offset: 0, length: 2 }));
    expect(useMatchMarkStore.getState().mark).toBeNull();
    view.rerender(<Editor targetKey={P1} content="别的字黛玉" />);
    expect(selected()).toBe('');
  });
});
