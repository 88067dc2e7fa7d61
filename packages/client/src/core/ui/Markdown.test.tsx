// Answers come from a model that may have read prompt-injected text: links must not move the
// window and images must not be fetched.
import { fireEvent, render, waitFor } from '@testing-library/react';
import { Markdown } from './Markdown';

afterEach(() => {
  delete window.__QUILLORA_BRIDGE__;
});

describe('Markdown', () => {
  test.each([
    ['http link', '[站点](http://example.com/a)', 'http://example.com/a'],
    ['https link', '[站点](https://example.com/a?q=1)', 'https://example.com/a?q=1'],
    ['mail link', '[信](mailto:a@example.com)', 'mailto:a@example.com'],
    ['bare address (GFM autolink)', 'see https://example.com/x', 'https://example.com/x'],
  ])('%s opens outside the window', (_name, md, href) => {
    const { container } = render(<Markdown content={md} />);
    const a = container.querySelector('a')!;
    expect(a.getAttribute('href')).toBe(href);
    expect(a.getAttribute('target')).toBe('_blank');
    expect(a.getAttribute('rel')).toContain('noopener');
  });

  test.each([
    ['script', '[点我](javascript:alert(1))'],
    ['relative', '[设置](#/pages/settings/index)'],
    ['file', '[文件](file:///etc/passwd)'],
  ])('a %s link is plain text', (_name, md) => {
    const { container } = render(<Markdown content={md} />);
    expect(container.querySelector('a')).toBeNull();
    expect(container.textContent).toMatch(/点我|设置|文件/);
  });

  test('with the shell, a click goes to its opener and the page stays', async () => {
    const calls: [string, object][] = [];
    window.__QUILLORA_BRIDGE__ = {
      invoke: vi.fn(async (command: string, args: object) => {
        calls.push([command, args]);
        return null;
      }),
    };
    const { container } = render(<Markdown content="[站点](https://example.com/a)" />);
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    fireEvent(container.querySelector('a')!, click);
    expect(click.defaultPrevented).toBe(true);
    await waitFor(() => expect(calls).toEqual([['opener.openUrl', { url: 'https://example.com/a' }]]));
  });

  test('an image is shown as its alt text and address, never loaded', () => {
    const { container } = render(<Markdown content="![封面](https://evil.example/leak?t=secret)" />);
    expect(container.querySelector('img')).toBeNull();
    expect(container.textContent).toContain('封面');
    const a = container.querySelector('a')!;
    expect(a.textContent).toBe('https://evil.example/leak?t=secret');
  });

  test('raw HTML stays text', () => {
    const { container } = render(<Markdown content={'<img src=x onerror=alert(1)>'} />);
    expect(container.querySelector('img')).toBeNull();
    expect(container.textContent).toContain('<img src=x onerror=alert(1)>');
  });
});
