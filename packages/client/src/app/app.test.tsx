import { registerRoutes } from '../core/router/routeTable';
import { getToast, showToast } from '../core/ui/toast';
import { parseUrl } from '../core/router';
import { onUnhandledRejection } from './App';
import { ROUTES } from './routes';

function rejection(reason: unknown) {
  const event = new Event('unhandledrejection', { cancelable: true }) as PromiseRejectionEvent;
  Object.defineProperty(event, 'reason', { value: reason });
  return event;
}

describe('unhandled rejections', () => {
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    showToast('before', 0);
  });

  it.each([
    ['an error shows its message', new Error('保存失败'), '保存失败'],
    ['a text reason is shown as it is', 'plain reason', 'plain reason'],
    ['an empty message falls back', new Error(''), '操作失败'],
    ['nothing at all falls back', undefined, '操作失败'],
  ])('%s', (_name, reason, message) => {
    const event = rejection(reason);
    onUnhandledRejection(event);
    expect(event.defaultPrevented).toBe(true);
    expect(getToast()).toMatchObject({ kind: 'error', message });
  });

  it('a plugin-handled error shows nothing and logs nothing', () => {
    const event = rejection(Object.assign(new Error('__plugin_handled__'), { name: 'PluginHandled' }));
    onUnhandledRejection(event);
    expect(event.defaultPrevented).toBe(true);
    expect(getToast()!.message).toBe('before');
    expect(console.error).not.toHaveBeenCalled();
  });
});

describe('route addresses', () => {
  beforeAll(() => registerRoutes(ROUTES));

  it.each([
    ['', '/pages/index/index', {}],
    ['/', '/pages/index/index', {}],
    ['/pages/edit/index?docId=abc%20d', '/pages/edit/index?docId=abc%20d', { docId: 'abc d' }],
    ['/pages/custom/10', '/pages/custom/10', {}],
    ['/pages/nowhere?x=1', '/pages/index/index', {}],
  ])('%o opens %s', (fragment, url, query) => {
    expect(parseUrl(fragment)).toMatchObject({ url, query });
  });
});
