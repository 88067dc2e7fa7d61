import { vi } from 'vitest';
import { navigateTo, reLaunch, redirectTo, setLeaveGuard, startRouter, usePageStackStore } from './pageStack';
import { HOME_PATH, registerRoutes, type RouteDef } from './routeTable';
import { lazyPage } from './lazyPage';

const routes: RouteDef[] = [HOME_PATH, 'pages/edit/index', 'pages/settings/index', 'pages/custom/2'].map((path) => ({
  path,
  ...lazyPage(async () => ({ default: () => null })),
}));

const paths = () => usePageStackStore.getState().stack.map((p) => p.url);
const userMovesTo = (fragment: string) => {
  window.history.replaceState(null, '', `#${fragment}`);
  window.dispatchEvent(new HashChangeEvent('hashchange'));
};

describe('page stack', () => {
  beforeAll(() => startRouter(routes));

  it('pushes, replaces and relaunches, keeping the fragment in step', async () => {
    await reLaunch({ url: '/pages/index/index' });
    await navigateTo({ url: '/pages/edit/index?docId=7' });
    expect(paths()).toEqual(['/pages/index/index', '/pages/edit/index?docId=7']);
    expect(window.location.hash).toBe('#/pages/edit/index?docId=7');

    await redirectTo({ url: '/pages/settings/index' });
    expect(paths()).toEqual(['/pages/index/index', '/pages/settings/index']);

    await reLaunch({ url: '/pages/index/index' });
    expect(paths()).toEqual(['/pages/index/index']);
    expect(window.location.hash).toBe('#/pages/index/index');
  });

  it('moving back in the browser pops to the page below, which stays the same page', async () => {
    await reLaunch({ url: '/pages/index/index' });
    const home = usePageStackStore.getState().stack[0];
    await navigateTo({ url: '/pages/settings/index' });
    userMovesTo('/pages/index/index');
    expect(usePageStackStore.getState().stack).toEqual([home]);

    userMovesTo('/pages/custom/2');
    expect(paths()).toEqual(['/pages/index/index', '/pages/custom/2']);
  });

  it('after a reload on the editor, moving back to the list ends the editor, so opening it again mounts one', async () => {
    // A reload starts the stack from the address alone.
    await reLaunch({ url: '/pages/edit/index?docId=7' });
    userMovesTo('/pages/index/index');
    expect(paths()).toEqual(['/pages/index/index']);
    await navigateTo({ url: '/pages/edit/index?docId=7' });
    expect(paths()).toEqual(['/pages/index/index', '/pages/edit/index?docId=7']);
  });

  it('moving back past several pages ends each of them', async () => {
    await reLaunch({ url: '/pages/index/index' });
    await navigateTo({ url: '/pages/edit/index?docId=7' });
    await navigateTo({ url: '/pages/settings/index' });
    userMovesTo('/pages/index/index');
    expect(paths()).toEqual(['/pages/index/index']);
  });

  describe('a page that guards leaving (the editor with unsaved text)', () => {
    async function editorOverList() {
      await reLaunch({ url: '/pages/index/index' });
      await navigateTo({ url: '/pages/edit/index?docId=7' });
      return usePageStackStore.getState().stack[1].key;
    }

    it('is asked before a move back ends it; the address stays on it until it lets go', async () => {
      const editor = await editorOverList();
      let letGo: (() => void) | undefined;
      const unregister = setLeaveGuard(editor, (leave) => {
        letGo = leave;
      });
      userMovesTo('/pages/index/index');
      expect(paths()).toEqual(['/pages/index/index', '/pages/edit/index?docId=7']);
      expect(window.location.hash).toBe('#/pages/edit/index?docId=7');
      letGo!();
      expect(paths()).toEqual(['/pages/index/index']);
      expect(window.location.hash).toBe('#/pages/index/index');
      unregister();
    });

    it('that lets go at once is left at once, the address where the writer moved', async () => {
      const editor = await editorOverList();
      const unregister = setLeaveGuard(editor, (leave) => leave());
      userMovesTo('/pages/index/index');
      expect(paths()).toEqual(['/pages/index/index']);
      expect(window.location.hash).toBe('#/pages/index/index');
      unregister();
    });

    it('is not asked for a move that keeps it (a page opened over it)', async () => {
      const editor = await editorOverList();
      const guard = vi.fn();
      const unregister = setLeaveGuard(editor, guard);
      userMovesTo('/pages/settings/index');
      expect(guard).not.toHaveBeenCalled();
      expect(paths()).toEqual(['/pages/index/index', '/pages/edit/index?docId=7', '/pages/settings/index']);
      unregister();
    });
  });

  it('knows only the routes handed in: others open home, and a table without home is refused', async () => {
    await reLaunch({ url: '/pages/edit/index' });
    await navigateTo({ url: '/pages/custom/3?x=1' });
    expect(paths()).toEqual(['/pages/edit/index', '/pages/index/index']);
    expect(() => registerRoutes(routes.slice(1))).toThrow(/home page/);
    await reLaunch({ url: '/pages/custom/2' });
    expect(paths()).toEqual(['/pages/custom/2']);
  });
});
