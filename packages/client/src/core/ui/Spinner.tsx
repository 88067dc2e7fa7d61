import { cn } from './utils';

export function Spinner({ className }: { className?: string }) {
  return <div className={cn('spinner', className)} role="status" aria-label="loading" />;
}
