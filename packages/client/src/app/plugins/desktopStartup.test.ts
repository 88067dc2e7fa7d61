// Desktop start-up against a fake shell bridge (and without one, as in a browser).
import { useLanguageStore } from '../../core/i18n';
import { getSettingsLauncher } from '../../core/plugins/settingsLauncher';
import { usePageStackStore } from '../../core/router';
import { pickDataDirectory } from '../../settings/directoryPicker';
import { useSettingsDialogStore } from '../../settings/settingsDialogStore';
import { desktopStartup } from './desktopStartup';
import { resetTitleSyncForTest } from '../../core/desktop/titleSync';

type Call = [string, any];

function installBridge(reply: (command: string, args: any) => unknown = () => null) {
  const calls: Call[] = [];
  window.__QUILLORA_BRIDGE__ = {
    invoke: vi.fn(async (command: string, args: object) => {
      calls.push([command, args]);
      const r = reply(command, args);
      if (r instanceof Error) throw r;
      return r;
    }),
  };
  return calls;
}

const press = (init: KeyboardEventInit) => window.dispatchEvent(new KeyboardEvent('keydown', { ...init, cancelable: true }));
const dialogOpen = () => useSettingsDialogStore.getState().open;

// The start-up installs window listeners and a timer for the document's life, so it runs
// once here and the tests share it, as the application does.
let calls: Call[] = [];
const originalOpen = window.open;

beforeAll(async () => {
  vi.useFakeTimers();
  calls = installBridge((command) => (command === 'dialog.open' ? '/picked/dir' : null));
  document.title = '澄墨轩';
  useLanguageStore.setState({ language: 'zh' });
  await desktopStartup();
});

afterAll(() => {
  vi.useRealTimers();
  window.open = originalOpen;
  delete window.__QUILLORA_BRIDGE__;
});

beforeEach(() => {
  calls.length = 0;
  useSettingsDialogStore.setState({ open: false });
});

describe('desktop start-up', () => {
  it('marks the body and registers the dialog as the settings launcher', () => {
    expect(document.body.classList.contains('quillora-desktop')).toBe(true);
    getSettingsLauncher()!();
    expect(dialogOpen()).toBe(true);
  });

  it('mirrors a new page title into the window within 400 ms, once', async () => {
    document.title = '我的小说';
    await vi.advanceTimersByTimeAsync(400);
    await vi.advanceTimersByTimeAsync(800);
    expect(calls.filter(([c]) => c === 'window.setTitle')).toEqual([['window.setTitle', { label: 'main', title: '我的小说' }]]);
  });

  it('a brand title follows the language; a page title is left alone', () => {
    document.title = '澄墨轩';
    useLanguageStore.getState().setLanguage('en');
    expect(document.title).toBe('Quillora');
    document.title = '我的小说';
    useLanguageStore.getState().setLanguage('zh');
    expect(document.title).toBe('我的小说');
  });

  it('Control+/ toggles the dialog (default suppressed), Command+/ too, Escape closes it', () => {
    expect(press({ key: '/', ctrlKey: true })).toBe(false);
    expect(dialogOpen()).toBe(true);
    press({ key: '/', ctrlKey: true });
    expect(dialogOpen()).toBe(false);
    press({ key: '/', metaKey: true });
    expect(dialogOpen()).toBe(true);
    // Escape that ends an input-method composition belongs to the input method.
    press({ key: 'Escape', isComposing: true });
    press({ key: 'Escape', keyCode: 229 });
    expect(dialogOpen()).toBe(true);
    press({ key: 'Escape' });
    expect(dialogOpen()).toBe(false);
    press({ key: '/' });
    expect(dialogOpen()).toBe(false);
  });

  it('answers the menu events', () => {
    window.dispatchEvent(new Event('quillora:open-settings'));
    expect(dialogOpen()).toBe(true);
    usePageStackStore.setState({
      stack: [
        { key: 901, path: 'pages/index/index', query: {}, url: '/pages/index/index' },
        { key: 902, path: 'pages/edit/index', query: { docId: 'd' }, url: '/pages/edit/index?docId=d' },
      ],
    });
    window.dispatchEvent(new Event('quillora:go-home'));
    expect(usePageStackStore.getState().stack.map((p) => p.path)).toEqual(['pages/index/index']);
  });

  it('web addresses go to the system browser; other addresses load in the page', async () => {
    expect(window.open('HTTPS://example.com/a')).toBeNull();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toContainEqual(['opener.openUrl', { url: 'HTTPS://example.com/a' }]);
    expect(window.open('')).toBeNull();
    window.open('#/pages/settings/index');
    expect(window.location.hash).toBe('#/pages/settings/index');
    expect(calls.filter(([c]) => c === 'opener.openUrl')).toHaveLength(1);
  });

  it('the folder picker asks the shell with the fixed title', async () => {
    await expect(pickDataDirectory()).resolves.toBe('/picked/dir');
    expect(calls).toContainEqual(['dialog.open', { directory: true, multiple: false, title: '选择数据保存目录' }]);
  });

  it('a refused or blank pick gives nothing', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const bridge = window.__QUILLORA_BRIDGE__!;
    window.__QUILLORA_BRIDGE__ = { invoke: async () => Promise.reject(new Error('命令不被允许：dialog.open')) };
    await expect(pickDataDirectory()).resolves.toBeNull();
    expect(error).toHaveBeenCalledWith('[desktop] pickDataDirectory failed', expect.any(Error));
    window.__QUILLORA_BRIDGE__ = { invoke: async () => '  ' };
    await expect(pickDataDirectory()).resolves.toBeNull();
    window.__QUILLORA_BRIDGE__ = bridge;
  });

  it('without a bridge nothing is sent and no folder is picked', async () => {
    const bridge = window.__QUILLORA_BRIDGE__;
    delete window.__QUILLORA_BRIDGE__;
    resetTitleSyncForTest();
    document.title = 'Another';
    await vi.advanceTimersByTimeAsync(400);
    window.open('https://example.com');
    await expect(pickDataDirectory()).resolves.toBeNull();
    expect(calls).toEqual([]);
    window.__QUILLORA_BRIDGE__ = bridge;
  });
});
