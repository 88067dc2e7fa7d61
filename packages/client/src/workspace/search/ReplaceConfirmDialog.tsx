import { useT } from '../../core/i18n';
import { Button } from '../../core/ui/Button';
import { Dialog } from '../../core/ui/Dialog';
import type { ReplacePlan } from './replacePlan';

export interface ReplaceConfirmDialogProps {
  plan: ReplacePlan | null;
  query: string;
  replacement: string;
  onCancel: () => void;
  onConfirm: () => void;
}

/** Says how many places in how many paragraphs and attachments change before anything does. */
export function ReplaceConfirmDialog({ plan, query, replacement, onCancel, onConfirm }: ReplaceConfirmDialogProps) {
  const t = useT();
  return (
    <Dialog open={plan !== null} title={t('replace.confirmTitle')} onClose={onCancel} className="ms-confirm">
      {plan && (
        <div className="ms-confirm-body">
          <p data-testid="replace-confirm-text">
            {t('replace.confirmText', {
              places: plan.places,
              paragraphs: plan.paragraphs,
              attachments: plan.attachments,
              // The writer's texts last: placeholders are filled in order and these may hold braces.
              query,
              replacement,
            })}
          </p>
          <p className="ms-confirm-note">{t('replace.confirmNote')}</p>
          <div className="ms-confirm-actions">
            <Button variant="outline" onClick={onCancel}>
              {t('common.cancel')}
            </Button>
            <Button onClick={onConfirm}>{t('replace.confirm')}</Button>
          </div>
        </div>
      )}
    </Dialog>
  );
}
