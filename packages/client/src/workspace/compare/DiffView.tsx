import type { ReactNode } from 'react';
import type { CompareLayout } from './compareMachine';
import type { DiffSegment } from './textDiff';

function piece(s: DiffSegment, key: number): ReactNode {
  if (s.kind === 'added') return <ins key={key} className="diff-added">{s.text}</ins>;
  if (s.kind === 'removed') return <del key={key} className="diff-removed">{s.text}</del>;
  return <span key={key}>{s.text}</span>;
}

/** Two texts with their differences marked: in one text, or in two columns. */
export function DiffView({ segments, layout }: { segments: DiffSegment[]; layout: CompareLayout }) {
  if (layout === 'inline') {
    return <div className="diff-text diff-inline" data-testid="diff-inline">{segments.map(piece)}</div>;
  }
  return (
    <div className="diff-split" data-testid="diff-split">
      <div className="diff-text">{segments.map((s, i) => (s.kind === 'added' ? null : piece(s, i)))}</div>
      <div className="diff-text">{segments.map((s, i) => (s.kind === 'removed' ? null : piece(s, i)))}</div>
    </div>
  );
}
