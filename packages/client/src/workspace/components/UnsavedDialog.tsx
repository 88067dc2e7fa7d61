import { createPortal } from 'react-dom';
import { useT } from '../../core/i18n';
import { Button } from '../../core/ui/Button';
import { Dialog } from '../../core/ui/Dialog';
import { Icon } from '../../core/ui/Icon';

export interface UnsavedDialogProps {
  open: boolean;
  /** Asked because the window is closing, not for a switch. */
  closing?: boolean;
  onCancel: () => void;
  onDiscard: () => void;
  onSave: () => void;
}

/** Asked instead of switching away from unsaved text. */
export function UnsavedDialog({ open, closing = false, onCancel, onDiscard, onSave }: UnsavedDialogProps) {
  const t = useT();
  // Drawn over whatever page is on top: the question may come while another page covers the
  // editor (the settings page's logo, the shell's menu or close button). Inside the app's root,
  // which carries the palette and the theme.
  return createPortal(
    <Dialog
      open={open}
      onClose={onCancel}
      title={
        <span className="unsaved-title">
          <Icon name="warn" size={30} color="#a8823f" />
          {t('editor.unsavedTitle')}
        </span>
      }
    >
      <p className="ws-dialog-text">{t(closing ? 'editor.unsavedCloseHint' : 'editor.unsavedHint')}</p>
      <div className="ws-dialog-buttons">
        <Button variant="ghost" onClick={onCancel}>
          {t('common.cancel')}
        </Button>
        <Button variant="outline" onClick={onDiscard}>
          {t('editor.discard')}
        </Button>
        <Button onClick={onSave}>{t(closing ? 'editor.saveAndClose' : 'editor.saveAndSwitch')}</Button>
      </div>
    </Dialog>,
    document.querySelector<HTMLElement>('.app') ?? document.body,
  );
}
