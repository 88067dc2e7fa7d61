import { render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { ErrorBoundary } from './ErrorBoundary';

const Boom = (): ReactNode => {
  throw new Error('draw failed');
};

describe('ErrorBoundary', () => {
  it.each([
    ['no fallback: the crash screen with a reload button', undefined, ['页面出错了', '重新加载']],
    ['a fallback node takes the failed part’s place', <em key="f">stand-in</em>, ['stand-in']],
    ['a null fallback leaves the place empty', null, []],
  ])('%s', (_name, fallback, texts) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { container } = render(
      <div>
        <span>rest</span>
        <ErrorBoundary where="test part" fallback={fallback}>
          <Boom />
        </ErrorBoundary>
      </div>,
    );
    expect(screen.getByText('rest')).toBeTruthy();
    for (const text of texts) expect(screen.getByText(text)).toBeTruthy();
    if (texts.length === 0) expect(container.textContent).toBe('rest');
    expect(error.mock.calls.some((c) => c[0] === '[ErrorBoundary] test part:')).toBe(true);
    error.mockRestore();
  });

  it('draws its children while they do not throw', () => {
    render(
      <ErrorBoundary>
        <span>fine</span>
      </ErrorBoundary>,
    );
    expect(screen.getByText('fine')).toBeTruthy();
  });
});
