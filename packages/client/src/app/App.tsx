import { useEffect, useMemo } from 'react';
import { ErrorBoundary } from '../core/ErrorBoundary';
import { t } from '../core/i18n';
import { pluginStyles } from '../core/plugins/init';
import { SlotHost } from '../core/plugins/SlotHost';
import { isPluginHandled } from '../core/rpc';
import { PageStack } from '../core/router';
import { showErrorToast } from '../core/ui/toast';
import { subscribeSystemTheme, useThemeStore } from '../core/ui/theme';
import { cn } from '../core/ui/utils';

function reasonText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  return reason == null ? '' : String(reason);
}

export function onUnhandledRejection(event: PromiseRejectionEvent): void {
  event.preventDefault();
  if (isPluginHandled(event.reason)) return;
  console.error('[unhandled]', event.reason);
  showErrorToast(reasonText(event.reason).trim() || t('error.operationFailed'));
}

/** The application root: plugin styles, the page stack and the root slot. */
export function App() {
  const theme = useThemeStore((s) => s.theme);
  const styles = useMemo(pluginStyles, []);

  useEffect(() => subscribeSystemTheme(), []);

  useEffect(() => {
    document.documentElement.style.colorScheme = theme;
  }, [theme]);

  useEffect(() => {
    window.addEventListener('unhandledrejection', onUnhandledRejection);
    return () => window.removeEventListener('unhandledrejection', onUnhandledRejection);
  }, []);

  return (
    <div className={cn('app', theme === 'dark' && 'dark')}>
      {styles && <style>{styles}</style>}
      <ErrorBoundary>
        <PageStack />
      </ErrorBoundary>
      <SlotHost slot="root" />
    </div>
  );
}
