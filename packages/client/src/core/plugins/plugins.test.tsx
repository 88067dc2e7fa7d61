import { render, screen } from '@testing-library/react';
import type { ClientPlugin } from './types';

const registry = vi.hoisted(() => ({ plugins: [] as ClientPlugin[] }));
vi.mock('./registry', () => ({ getPlugins: () => registry.plugins }));

import { getSettingsPageLabel, runInit } from './init';
import { SlotHost } from './SlotHost';
import { getSettingsLauncher, registerSettingsLauncher } from './settingsLauncher';
import { useLanguageStore } from '../i18n';

afterEach(() => {
  registry.plugins = [];
  useLanguageStore.setState({ language: 'zh' });
});

describe('SlotHost', () => {
  it('passes each renderer the previous result; null keeps it', () => {
    const seen: string[] = [];
    registry.plugins = [
      { id: 'a', ui: { slots: { s: (node) => <b data-testid="a">{node}</b> } } },
      {
        id: 'b',
        ui: {
          slots: {
            s: (node) => {
              seen.push((node as any).type);
              return null;
            },
          },
        },
      },
    ];
    render(<SlotHost slot="s" defaults={<i>default</i>} />);
    expect(seen).toEqual(['b']);
    expect(screen.getByTestId('a').innerHTML).toBe('<i>default</i>');
  });

  it('a throwing renderer is logged with its plugin and slot and leaves the previous node', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    registry.plugins = [
      {
        id: 'broken',
        ui: {
          slots: {
            s: () => {
              throw new Error('bad');
            },
          },
        },
      },
    ];
    render(<SlotHost slot="s" defaults={<span>kept</span>} />);
    expect(screen.getByText('kept')).toBeTruthy();
    expect(error).toHaveBeenCalledWith('[SlotHost] plugin "broken" slot "s" render error:', expect.any(Error));
  });

  it('a node that fails to draw blanks only that slot', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const Boom = () => {
      throw new Error('draw failed');
    };
    registry.plugins = [{ id: 'p', ui: { slots: { s: () => <Boom /> } } }];
    render(
      <div>
        <span>rest of page</span>
        <SlotHost slot="s" defaults="default" />
      </div>,
    );
    expect(screen.getByText('rest of page')).toBeTruthy();
    expect(screen.queryByText('default')).toBeNull();
    expect(error.mock.calls.some((c) => c[0] === '[ErrorBoundary] slot "s":')).toBe(true);
  });
});

describe('runInit', () => {
  it('runs hooks one after another and goes on past a failing one', async () => {
    const order: string[] = [];
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    registry.plugins = [
      { id: 'slow', app: { onInit: () => new Promise<void>((r) => setTimeout(() => (order.push('slow'), r()), 5)) } },
      { id: 'bad', app: { onInit: () => Promise.reject(new Error('nope')) } },
      {
        id: 'sync-throw',
        app: {
          onInit: () => {
            throw new Error('sync');
          },
        },
      },
      { id: 'last', app: { onInit: () => void order.push('last') } },
    ];
    await runInit();
    expect(order).toEqual(['slow', 'last']);
    expect(error).toHaveBeenCalledWith('[plugin] onInit failed (bad):', expect.any(Error));
    expect(error).toHaveBeenCalledWith('[plugin] onInit failed (sync-throw):', expect.any(Error));
  });
});

describe('settings label and launcher', () => {
  it('defaults to the catalogue text and calls a label function each time', () => {
    expect(getSettingsPageLabel()).toBe('高级设置');
    registry.plugins = [{ id: 'x' }, { id: 'y', settingsPageLabel: () => (useLanguageStore.getState().language === 'en' ? 'Prefs' : '偏好') }];
    expect(getSettingsPageLabel()).toBe('偏好');
    useLanguageStore.setState({ language: 'en' });
    expect(getSettingsPageLabel()).toBe('Prefs');
  });

  it('the last registered launcher wins', () => {
    const first = vi.fn();
    const second = vi.fn();
    registerSettingsLauncher(first);
    registerSettingsLauncher(second);
    getSettingsLauncher()!();
    expect(second).toHaveBeenCalled();
    expect(first).not.toHaveBeenCalled();
  });
});
