// The real compiled-in plugins, installed as the application installs them.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { getPlugins, installPlugins } from '../core/plugins/registry';
import { getSettingsPageLabel } from '../core/plugins/init';
import { useLanguageStore } from '../core/i18n';
import { LayoutShell } from '../core/layout/LayoutShell';
import { CustomPageTemplate } from '../pages/custom';
import { BUILTIN_PLUGINS } from './builtinPlugins';

describe('built-in registry', () => {
  beforeAll(() => installPlugins(BUILTIN_PLUGINS));
  afterAll(() => installPlugins([]));

  it('holds settings, user and desktop in that order', async () => {
    expect(getPlugins().map((p) => p.id)).toEqual(['settings', 'user', 'desktop']);
    await expect(getPlugins()[1].user!.get()).resolves.toEqual({ name: 'default-user' });
    expect(getSettingsPageLabel()).toBe('高级设置');
  });

  it('custom page 3 is not registered, in the current language', () => {
    render(<CustomPageTemplate index={3} />);
    expect(screen.getByText('扩展页面 3 未注册')).toBeTruthy();
    act(() => useLanguageStore.setState({ language: 'en' }));
    expect(screen.getByText('Custom page 3 is not registered')).toBeTruthy();
    act(() => useLanguageStore.setState({ language: 'zh' }));
  });

  it("the desktop plugin's header gate draws no header on the home page", () => {
    const { container, rerender } = render(<LayoutShell variant="home" content={<p>list</p>} />);
    expect(container.querySelector('.shell-head')).toBeNull();
    rerender(<LayoutShell variant="settings" content={<p>list</p>} />);
    expect(container.querySelector('.shell-head')).not.toBeNull();
  });

  it("without a settings launcher the gear opens the settings plugin's menu, which closes on a pick", () => {
    render(<LayoutShell variant="editor" editor={<p>text</p>} />);
    fireEvent.click(document.querySelector('[data-settings-button]')!);
    expect(screen.getByText('语言 / Language')).toBeTruthy();
    expect(screen.getByText('审阅风格')).toBeTruthy();
    fireEvent.click(screen.getByText('高级设置'));
    expect(screen.queryByText('语言 / Language')).toBeNull();
  });
});
