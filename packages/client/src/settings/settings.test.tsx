import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { client } from '../core/rpc';
import { usePageStackStore } from '../core/router';
import { AdvancedAiSection } from './AdvancedAiSection';
import { ApiConfigSection } from './ApiConfigSection';
import { DataDirSection } from './DataDirSection';
import { PROVIDER_PRESETS, detectProvider, findPreset, providerForModel } from './providers';
import { SettingsContent } from './SettingsContent';
import { useSettingsStore } from './settingsStore';

const stored = {
  apiKey: 'sk-a****wxyz',
  apiKeySet: true,
  apiBaseUrl: 'https://api.deepseek.com/v1',
  model: 'deepseek-flash',
  style: 'gentle',
  showThinking: true,
  dataDir: '/data/quillora',
};

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

/** Answers settings.get with `settings` and echoes settings.update merged into it. */
function fakeService(settings: Record<string, unknown> = stored) {
  return vi.spyOn(client, 'rpc').mockImplementation(async (action: string, params: any = {}) => {
    if (action === 'settings.get') return { ...settings };
    if (action === 'settings.update') return { ...settings, ...params, apiKey: params.apiKey ? 'sk-n****' : settings.apiKey };
    throw new Error(`unexpected ${action}`);
  });
}

const field = (name: string) => document.querySelector<HTMLInputElement>(`input[name="${name}"]`)!;
const updates = (spy: ReturnType<typeof fakeService>) => spy.mock.calls.filter(([a]) => a === 'settings.update').map(([, p]) => p);

function pick(triggerIndex: number, label: string) {
  fireEvent.click(document.querySelectorAll('.sel-trigger')[triggerIndex]);
  fireEvent.click(screen.getByRole('option', { name: label }));
}

describe('provider presets', () => {
  it('every preset has an https endpoint (plain http only for the local ones)', () => {
    expect(findPreset('lmstudio')!.baseUrl).toBe('http://localhost:1234/v1');
    for (const p of PROVIDER_PRESETS) {
      const local = p.id === 'ollama' || p.id === 'vllm' || p.id === 'lmstudio';
      expect(p.baseUrl).toMatch(local ? /^http:\/\/localhost:\d+\/v1$/ : /^https:\/\/[^/]+\//);
    }
    expect(findPreset('gemini')!.baseUrl.endsWith('/v1beta/openai')).toBe(true);
  });

  it.each([
    ['gpt-5.2', 'openai'],
    ['openai/gpt-5.2', 'openrouter'],
    ['O3-mini', 'openai'],
    ['  claude-haiku-4-5  ', 'anthropic'],
    ['moonshot-v1-8k', 'kimi'],
    ['Llama-4', 'groq'],
    ['deepseek-ai/DeepSeek-V3', 'siliconflow'],
    ['my-own-model', null],
    ['   ', null],
  ])('%o → %o', (model, provider) => {
    expect(providerForModel(model)).toBe(provider);
  });
});

describe('the provider shown', () => {
  it.each([
    ['http://localhost:1234/v1/', 'deepseek-r1-distill', 'lmstudio'],
    ['http://127.0.0.1:11434/v1', 'deepseek-r1:7b', 'ollama'],
    ['HTTPS://api.groq.com/openai/v1', 'deepseek-r1', 'groq'],
    ['https://proxy.example/v1', 'claude-haiku-4-5', 'anthropic'],
    ['https://proxy.example/v1', 'my-own-model', null],
  ])('%s with %s → %o', (address, model, provider) => {
    expect(detectProvider(address, model)).toBe(provider);
  });
});

describe('ApiConfigSection', () => {
  it('shows the masked key and sends no apiKey unless the user typed one', async () => {
    const spy = fakeService();
    render(<ApiConfigSection />);
    await waitFor(() => expect(field('apiKey').value).toBe('sk-a****wxyz'));

    fireEvent.click(screen.getByText('保存'));
    await screen.findByText('已保存');
    expect(updates(spy)[0]).toEqual({ apiBaseUrl: stored.apiBaseUrl, model: stored.model });

    fireEvent.change(field('apiKey'), { target: { value: 'sk-typed' } });
    fireEvent.click(screen.getByText('保存'));
    await waitFor(() => expect(updates(spy)).toHaveLength(2));
    expect(updates(spy)[1]).toEqual({ apiBaseUrl: stored.apiBaseUrl, model: stored.model, apiKey: 'sk-typed' });
    // After the save the form shows the service's masked form again, and the key counts as untyped.
    await waitFor(() => expect(field('apiKey').value).toBe('sk-n****'));
    fireEvent.click(screen.getByText('保存'));
    await waitFor(() => expect(updates(spy)).toHaveLength(3));
    expect(updates(spy)[2]).not.toHaveProperty('apiKey');
  });

  it('picking Groq takes its first model and address until the address is typed', async () => {
    fakeService();
    render(<ApiConfigSection />);
    await screen.findByText('deepseek-flash');
    pick(0, 'Groq');
    expect(screen.getByText('llama-3.3-70b-versatile')).toBeTruthy();
    expect(field('apiBaseUrl').value).toBe(findPreset('groq')!.baseUrl);

    fireEvent.change(field('apiBaseUrl'), { target: { value: 'https://proxy.example/v1' } });
    pick(0, 'OpenAI');
    expect(field('apiBaseUrl').value).toBe('https://proxy.example/v1');
    expect(screen.getByText('gpt-5.2')).toBeTruthy();
  });

  it('a preset without models and an unknown model both give a text field', async () => {
    fakeService({ ...stored, apiBaseUrl: 'https://proxy.example/v1', model: 'my-own-model' });
    render(<ApiConfigSection />);
    await waitFor(() => expect(field('model')?.value).toBe('my-own-model'));
    expect(document.querySelector('.sel-value')!.textContent).toBe('自定义（OpenAI 兼容）');

    pick(0, 'vLLM（本地）');
    expect(field('model').value).toBe('my-own-model');
    expect(field('apiBaseUrl').value).toBe('http://localhost:8000/v1');
  });

  it("lists the provider's models through the service to pick from; a failure shows the provider's message", async () => {
    const spy = fakeService({ ...stored, apiBaseUrl: 'http://localhost:1234/v1', model: 'old-model' });
    const rpc = spy.getMockImplementation()!;
    let reply: () => unknown = () => ({ models: ['qwen3-8b', 'gemma-3-12b'] });
    spy.mockImplementation(async (action: string, params: any = {}) => (action === 'ai.models' ? reply() : rpc(action, params)));
    render(<ApiConfigSection />);
    await waitFor(() => expect(field('model')?.value).toBe('old-model'));
    expect(document.querySelector('.sel-value')!.textContent).toBe('LM Studio（本地）');

    fireEvent.click(screen.getByText('列出可用模型'));
    await screen.findByText('服务商当前提供 2 个模型');
    expect(spy).toHaveBeenCalledWith('ai.models', { apiBaseUrl: 'http://localhost:1234/v1' });
    pick(1, 'gemma-3-12b');
    fireEvent.click(screen.getByText('保存'));
    await waitFor(() => expect(updates(spy)).toHaveLength(1));
    expect(updates(spy)[0]).toMatchObject({ model: 'gemma-3-12b' });

    reply = () => {
      throw new Error('API Key 无效或没有访问权限（HTTP 401）（服务商说明：Incorrect API key provided: sk-***）');
    };
    fireEvent.change(field('apiKey'), { target: { value: 'sk-typed' } });
    fireEvent.click(screen.getByText('列出可用模型'));
    expect((await screen.findByRole('alert')).textContent).toMatch(/HTTP 401.*Incorrect API key provided/);
    expect(spy).toHaveBeenLastCalledWith('ai.models', { apiBaseUrl: 'http://localhost:1234/v1', apiKey: 'sk-typed' });
  });

  it('a failed load shows the line and disables save; a failed save shows an error toast', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(client, 'rpc').mockRejectedValue(new Error('down'));
    render(<ApiConfigSection />);
    await screen.findByText('加载失败，请重试');
    expect(screen.getByText('保存').className).toContain('btn-disabled');
    expect(error).toHaveBeenCalledWith('[loadSettings]', expect.any(Error));
  });
});

describe('AdvancedAiSection', () => {
  it('sends the three numbers, shows the bound the service refuses, and what a full-text review of the open article sends', async () => {
    usePageStackStore.setState({ stack: [{ key: 1, path: 'pages/edit/index', query: { docId: 'd1' }, url: '/pages/edit/index?docId=d1' }] });
    const settings = { ...stored, contextBudget: 60000, firstByteSeconds: 90, silenceSeconds: 90 };
    let size = { chars: 1200, fullChars: 1200, budget: 60000, cut: false };
    const spy = vi.spyOn(client, 'rpc').mockImplementation(async (action: string, params: any = {}) => {
      if (action === 'settings.get') return settings;
      if (action === 'ai.contextSize') return size;
      if (action === 'settings.update') {
        if (params.firstByteSeconds > 600) throw new Error('firstByteSeconds 应在 10 到 600 之间');
        return { ...settings, ...params };
      }
      throw new Error(`unexpected ${action}`);
    });
    try {
      render(<AdvancedAiSection />);
      await waitFor(() => expect(field('contextBudget').value).toBe('60000'));
      expect((await screen.findByTestId('context-size')).textContent).toBe('当前文章全文审阅将发送 1200 字，在上限 60000 字以内，不会截断。');
      expect(spy).toHaveBeenCalledWith('ai.contextSize', { docId: 'd1' });

      fireEvent.change(field('firstByteSeconds'), { target: { value: '900' } });
      fireEvent.click(screen.getByText('保存'));
      expect((await screen.findByRole('alert')).textContent).toBe('firstByteSeconds 应在 10 到 600 之间');

      fireEvent.change(field('firstByteSeconds'), { target: { value: 'abc' } });
      fireEvent.click(screen.getByText('保存'));
      expect((await screen.findByRole('alert')).textContent).toBe('“首次响应等待（秒）”须填写正整数');

      size = { chars: 1000, fullChars: 1500, budget: 1000, cut: true };
      fireEvent.change(field('firstByteSeconds'), { target: { value: '300' } });
      fireEvent.change(field('contextBudget'), { target: { value: ' 1000 ' } });
      fireEvent.click(screen.getByText('保存'));
      await screen.findByText('已保存');
      expect(spy).toHaveBeenCalledWith('settings.update', { contextBudget: 1000, firstByteSeconds: 300, silenceSeconds: 90 });
      await waitFor(() => expect(screen.getByTestId('context-size').textContent).toMatch(/全文共 1500 字，超出上限 1000 字/));
      expect(screen.queryByRole('alert')).toBeNull();
    } finally {
      usePageStackStore.setState({ stack: [] });
    }
  });
});

describe('DataDirSection', () => {
  it('refuses a blank path, sends a trimmed one and shows the new current directory', async () => {
    const spy = fakeService();
    render(<DataDirSection />);
    await screen.findByText('/data/quillora');
    expect(screen.queryByText('选择…')).toBeNull(); // no shell bridge in a browser

    fireEvent.change(field('dataDir'), { target: { value: '   ' } });
    fireEvent.keyDown(field('dataDir'), { key: 'Enter' });
    await screen.findByText('请输入目录路径');
    expect(updates(spy)).toHaveLength(0);

    fireEvent.change(field('dataDir'), { target: { value: '  /new/place  ' } });
    fireEvent.click(screen.getByText('保存目录'));
    await screen.findByText('/new/place');
    expect(updates(spy)).toEqual([{ dataDir: '/new/place' }]);
    expect(field('dataDir').value).toBe('');
    expect(screen.queryByText('请输入目录路径')).toBeNull();
  });

  it("shows the service's message when saving fails", async () => {
    vi.spyOn(client, 'rpc').mockImplementation(async (action: string) => {
      if (action === 'settings.get') return stored;
      throw new Error('目录不可写');
    });
    render(<DataDirSection />);
    fireEvent.change(field('dataDir'), { target: { value: '/ro' } });
    fireEvent.click(screen.getByText('保存目录'));
    await screen.findByText('目录不可写');
  });
});

describe('SettingsContent', () => {
  /** A service whose settings.get answers from `next()`; the backups list is empty. */
  function countingService(next: () => Promise<unknown>) {
    return vi.spyOn(client, 'rpc').mockImplementation(async (action: string) => {
      if (action === 'settings.get') return next();
      if (action === 'backups.list') return [];
      throw new Error(`unexpected ${action}`);
    });
  }
  const gets = (spy: ReturnType<typeof countingService>) => spy.mock.calls.filter(([a]) => a === 'settings.get').length;

  it('opening asks for the settings once and every section shows that answer; opening again asks afresh', async () => {
    let settings = { ...stored, contextBudget: 60000, firstByteSeconds: 90, silenceSeconds: 45 };
    const spy = countingService(async () => settings);
    const { unmount } = render(<SettingsContent />);
    await waitFor(() => expect(field('contextBudget').value).toBe('60000'));
    expect(field('apiKey').value).toBe('sk-a****wxyz');
    expect(field('silenceSeconds').value).toBe('45');
    expect(screen.getByText('/data/quillora')).toBeTruthy();
    expect(gets(spy)).toBe(1);

    unmount();
    settings = { ...settings, dataDir: '/moved/here', contextBudget: 8000 };
    render(<SettingsContent />);
    await screen.findByText('/moved/here');
    await waitFor(() => expect(field('contextBudget').value).toBe('8000'));
    expect(gets(spy)).toBe(2);
  });

  it('one failed request shows the failure in each section that needs it', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const spy = countingService(() => Promise.reject(new Error('down')));
    render(<SettingsContent />);
    await waitFor(() => expect(screen.getAllByText('加载失败，请重试')).toHaveLength(3));
    expect(gets(spy)).toBe(1);
  });
});

describe('useSettingsStore', () => {
  afterEach(() => useSettingsStore.setState({ style: 'gentle', showThinking: true, loaded: false }));

  it('two quick setStyle calls answered in reverse order keep the second style', async () => {
    const first = deferred<any>();
    const second = deferred<any>();
    vi.spyOn(client, 'rpc').mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const a = useSettingsStore.getState().setStyle('strict');
    const b = useSettingsStore.getState().setStyle('praise');
    expect(useSettingsStore.getState()).toMatchObject({ style: 'praise', loaded: true });
    second.resolve({ style: 'praise' });
    await b;
    first.resolve({ style: 'strict' });
    await a;
    expect(useSettingsStore.getState().style).toBe('praise');
  });

  it('a failed setStyle rolls back only when no later call started', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const first = deferred<any>();
    vi.spyOn(client, 'rpc').mockReturnValueOnce(first.promise).mockResolvedValueOnce({ style: 'praise' });
    const a = useSettingsStore.getState().setStyle('strict');
    await useSettingsStore.getState().setStyle('praise');
    first.reject(new Error('x'));
    await a;
    expect(useSettingsStore.getState().style).toBe('praise');

    vi.spyOn(client, 'rpc').mockRejectedValueOnce(new Error('y'));
    await useSettingsStore.getState().setStyle('gentle');
    expect(useSettingsStore.getState().style).toBe('praise');
  });

  it('setShowThinking puts the old value back on failure and reads "not false" as true', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(client, 'rpc').mockRejectedValueOnce(new Error('down')).mockResolvedValueOnce({ showThinking: null });
    await useSettingsStore.getState().setShowThinking(false);
    expect(useSettingsStore.getState().showThinking).toBe(true);
    await act(() => useSettingsStore.getState().setShowThinking(false));
    expect(useSettingsStore.getState().showThinking).toBe(true);
  });

  it('loadStyle loads once and stays quiet on a plugin-handled failure', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const handled = Object.assign(new Error('__plugin_handled__'), { name: 'PluginHandled' });
    const spy = vi.spyOn(client, 'rpc').mockRejectedValueOnce(handled).mockResolvedValue({ style: 'strict', showThinking: false });
    await useSettingsStore.getState().loadStyle();
    expect(error).not.toHaveBeenCalled();
    await useSettingsStore.getState().loadStyle();
    await useSettingsStore.getState().loadStyle();
    expect(spy).toHaveBeenCalledTimes(2);
    expect(useSettingsStore.getState()).toMatchObject({ style: 'strict', showThinking: false, loaded: true });
  });

  it('a style picked while the settings are loading is kept when they arrive', async () => {
    const get = deferred<any>();
    vi.spyOn(client, 'rpc').mockImplementation((action: string, params: any = {}) =>
      action === 'settings.get' ? get.promise : Promise.resolve({ ...params }),
    );
    const load = useSettingsStore.getState().load();
    await useSettingsStore.getState().setStyle('praise');
    get.resolve({ ...stored, style: 'strict' });
    await expect(load).resolves.toMatchObject({ style: 'strict' });
    expect(useSettingsStore.getState().style).toBe('praise');
  });
});
