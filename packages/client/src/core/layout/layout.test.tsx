import { act, fireEvent, render, screen } from '@testing-library/react';
import { mediaQueryStub } from '../test/mediaQuery';
import { getStorage } from '../storage';
import { LayoutShell } from './LayoutShell';
import { MOBILE_QUERY } from './useIsMobile';
import { useUiStore } from './uiStore';

const splitPercent = () => parseFloat((document.querySelector('.split-left') as HTMLElement).style.flexBasis);
const widthOf = () => parseFloat((document.querySelector('[data-sidebar-region]') as HTMLElement).style.width);

function editorShell() {
  return render(<LayoutShell variant="editor" sidebar={<div>outline</div>} editor={<div>writing</div>} ai={<div>assistant</div>} />);
}

describe('LayoutShell sidebar', () => {
  it.each([
    ['1000', 480],
    ['100', 160],
    ['"wide"', 260],
    ['300.5', 300.5],
  ])('stored width %s starts at %d px', (stored, expected) => {
    localStorage.setItem('quillora-sidebar-width', `{"data":${stored}}`);
    editorShell();
    expect(widthOf()).toBe(expected);
  });

  it('dragging the handle clamps to 160…480 and stores every step', () => {
    editorShell();
    const handle = document.querySelector('[data-sidebar-resizer]')!;
    fireEvent.mouseDown(handle, { clientX: 300 });
    fireEvent.mouseMove(document, { clientX: 340 });
    expect(widthOf()).toBe(300);
    expect(getStorage('quillora-sidebar-width')).toBe(300);
    fireEvent.mouseMove(document, { clientX: -500 });
    expect(widthOf()).toBe(160);
    expect(getStorage('quillora-sidebar-width')).toBe(160);
    fireEvent.mouseUp(document);
    fireEvent.mouseMove(document, { clientX: 900 });
    expect(widthOf()).toBe(160);
  });

  it('a narrow window hides the sidebar, a wide one shows it; narrow clicks outside close it', () => {
    editorShell();
    expect(useUiStore.getState().sidebarOpen).toBe(true);
    act(() => mediaQueryStub.set(MOBILE_QUERY, true));
    expect(useUiStore.getState().sidebarOpen).toBe(false);

    fireEvent.click(document.querySelector('[data-sidebar-open]')!);
    expect(useUiStore.getState().sidebarOpen).toBe(true);
    fireEvent.click(screen.getByText('outline'));
    expect(useUiStore.getState().sidebarOpen).toBe(true);
    fireEvent.click(screen.getByText('writing'));
    expect(useUiStore.getState().sidebarOpen).toBe(false);

    act(() => mediaQueryStub.set(MOBILE_QUERY, false));
    expect(useUiStore.getState().sidebarOpen).toBe(true);
  });
});

describe('LayoutShell split panel', () => {
  it('stores the clamped fraction once, on release', () => {
    editorShell();
    const row = document.querySelector('.split-row') as HTMLElement;
    row.getBoundingClientRect = () => ({ left: 100, width: 1000, top: 0, height: 0, right: 1100, bottom: 0, x: 100, y: 0, toJSON() {} });
    const handle = document.querySelector('[data-split-handle]')!;
    const left = document.querySelector('.split-left') as HTMLElement;
    expect(left.style.flexBasis).toBe('50%');

    fireEvent.mouseDown(handle, { clientX: 600 });
    fireEvent.mouseMove(document, { clientX: 400 });
    expect(left.style.flexBasis).toBe('30%');
    expect(localStorage.getItem('quillora-editor-split')).toBeNull();
    fireEvent.mouseMove(document, { clientX: 1090 });
    fireEvent.mouseUp(document);
    expect(left.style.flexBasis).toBe('85%');
    expect(getStorage('quillora-editor-split')).toBe('0.85');
  });
});

describe('LayoutShell header and footer', () => {
  it('names the variant, shows the breadcrumb and the footer only when given', () => {
    useUiStore.setState({ breadcrumb: '高级设置' });
    const { container, rerender } = render(<LayoutShell variant="settings" content={<p>body</p>} footer={<span>© 2026</span>} />);
    expect(container.querySelector('.shell-root')!.getAttribute('data-variant')).toBe('settings');
    expect(useUiStore.getState().pageVariant).toBe('settings');
    expect(screen.getByText('高级设置')).toBeTruthy();
    expect((container.querySelector('.shell-foot') as HTMLElement).style.height).toBe('34px');
    expect(container.querySelector('[data-logo]')!.className).toContain('clickable');

    rerender(<LayoutShell variant="custom" content={<p>body</p>} />);
    expect((container.querySelector('.shell-foot') as HTMLElement).style.height).toBe('0px');
    expect(useUiStore.getState().pageVariant).toBe('custom');
    useUiStore.setState({ breadcrumb: '' });
  });
});

describe('LayoutShell keyboard', () => {
  it.each([
    // handle name, keys pressed, what the pane reads afterwards
    ['调整侧栏宽度', ['ArrowRight', 'ArrowRight'], 292, widthOf],
    ['调整侧栏宽度', ['ArrowLeft', 'Home', 'ArrowLeft'], 160, widthOf],
    ['调整侧栏宽度', ['End', 'ArrowRight'], 480, widthOf],
    ['调整书写区与助手的宽度', ['ArrowLeft'], 45, splitPercent],
    ['调整书写区与助手的宽度', ['End', 'Enter'], 85, splitPercent],
  ])('%s: %j → %d', (name, keys, expected, read) => {
    editorShell();
    const handle = screen.getByRole('separator', { name });
    expect(handle.tabIndex).toBe(0);
    for (const key of keys) fireEvent.keyDown(handle, { key });
    expect(read()).toBeCloseTo(expected);
    expect(Number(handle.getAttribute('aria-valuenow'))).toBe(Math.round(expected));
  });

  it('stores a keyed width and split at once', () => {
    editorShell();
    fireEvent.keyDown(screen.getByRole('separator', { name: '调整侧栏宽度' }), { key: 'ArrowLeft' });
    expect(getStorage('quillora-sidebar-width')).toBe(244);
    fireEvent.keyDown(screen.getByRole('separator', { name: '调整书写区与助手的宽度' }), { key: 'ArrowRight' });
    expect(Number(getStorage('quillora-editor-split'))).toBeCloseTo(0.55);
  });

  it('the clickable logo is a named button; the home page logo is only a picture', () => {
    const { rerender } = render(<LayoutShell variant="settings" content={<p>body</p>} />);
    expect(screen.getByRole('button', { name: '返回作品列表' }).querySelector('[data-logo]')).not.toBeNull();
    rerender(<LayoutShell variant="editor" editor={<p>body</p>} />);
    expect(screen.queryByRole('button', { name: '返回作品列表' })).toBeNull();
  });
});
