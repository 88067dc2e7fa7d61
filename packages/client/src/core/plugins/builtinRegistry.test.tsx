// The real compiled-in registry, as the application uses it.
import { act, render, screen } from '@testing-library/react';
import { getPlugins } from './registry';
import { getSettingsPageLabel } from './init';
import { useLanguageStore } from '../i18n';
import { CustomPageTemplate } from '../../pages/custom';

describe('built-in registry', () => {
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
});
