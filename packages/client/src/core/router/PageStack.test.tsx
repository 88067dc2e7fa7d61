import { act, cleanup, render, screen } from '@testing-library/react';
import { vi } from 'vitest';
import { ErrorBoundary } from '../ErrorBoundary';
import { PageStack } from './PageStack';
import { reLaunch } from './pageStack';
import { lazyPage } from './lazyPage';
import { HOME_PATH, registerRoutes } from './routeTable';

describe('page stack drawing', () => {
  afterEach(cleanup);

  it('draws a page whose code is already in within the same commit, without suspending', async () => {
    const home = lazyPage(async () => ({ default: () => <p>home page</p> }));
    await home.load();
    registerRoutes([{ path: HOME_PATH, ...home }]);
    await reLaunch({ url: `/${HOME_PATH}` });
    act(() => {
      render(<PageStack />);
    });
    // No timers run and no promise settles between the render and this line.
    expect(screen.getByText('home page')).toBeTruthy();
  });

  it('fetches code that is not in yet, and shows a failed fetch on the error screen', async () => {
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
    registerRoutes([{ path: HOME_PATH, ...lazyPage(() => Promise.reject(new Error('offline'))) }]);
    await reLaunch({ url: `/${HOME_PATH}` });
    render(
      <ErrorBoundary>
        <PageStack />
      </ErrorBoundary>,
    );
    expect(await screen.findByRole('button', { name: '重新加载' })).toBeTruthy();
    quiet.mockRestore();
  });
});
