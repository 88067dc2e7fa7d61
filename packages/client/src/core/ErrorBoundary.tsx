import { Component, type ErrorInfo, type ReactNode } from 'react';
import { t } from './i18n';

interface ErrorBoundaryProps {
  children: ReactNode;
  /** Names the failed part in the log. */
  where?: string;
  /** Drawn instead of the failed part; left out, the whole-page crash screen with a reload button. */
  fallback?: ReactNode;
}

function CrashScreen() {
  return (
    <div className="error-screen">
      <div className="error-screen-text">{t('error.crashed')}</div>
      <button type="button" className="error-screen-reload" onClick={() => window.location.reload()}>
        {t('error.reload')}
      </button>
    </div>
  );
}

/** Keeps a render error inside the part that threw it; the part stays replaced until reload. */
export class ErrorBoundary extends Component<ErrorBoundaryProps, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(`[ErrorBoundary] ${this.props.where ?? 'page'}:`, error, info.componentStack);
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return this.props.fallback === undefined ? <CrashScreen /> : this.props.fallback;
  }
}
