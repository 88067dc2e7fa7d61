import { useT } from '../i18n';
import { cn } from './utils';

export function Spinner({ className }: { className?: string }) {
  const t = useT();
  return <div className={cn('spinner', className)} role="status" aria-label={t('common.loading')} />;
}
