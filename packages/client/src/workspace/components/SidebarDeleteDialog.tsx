import { useRef } from 'react';
import { useT } from '../../core/i18n';
import { Button } from '../../core/ui/Button';
import { Dialog } from '../../core/ui/Dialog';
import { showErrorToast } from '../../core/ui/toast';
import { useChapterStore } from '../stores/chapterStore';
import { useParagraphStore } from '../stores/paragraphStore';
import type { DeleteTarget } from './sidebarUi';

/** Asks before a chapter or paragraph is deleted; stays open when the deletion fails. */
export function SidebarDeleteDialog({ docId, target, onClose }: { docId: string; target: DeleteTarget | null; onClose: () => void }) {
  const t = useT();
  const deleting = useRef(false);

  const confirmDelete = async () => {
    if (!target || deleting.current) return;
    deleting.current = true;
    try {
      if (target.kind === 'chapter') await useChapterStore.getState().deleteChapter(docId, target.chapterId);
      else await useParagraphStore.getState().deleteParagraph(docId, target.chapterId, target.paragraphId);
      onClose();
    } catch (err) {
      // The dialog stays, so the user can try again or cancel knowing nothing was deleted.
      console.error('[delete]', err);
      showErrorToast((err instanceof Error && err.message) || t('error.operationFailed'));
    } finally {
      deleting.current = false;
    }
  };

  return (
    <Dialog open={target !== null} title={t('common.delete')} onClose={onClose}>
      <p className="ws-dialog-text">
        {target &&
          t(target.kind === 'chapter' ? 'sidebar.deleteChapterConfirm' : 'sidebar.deleteParagraphConfirm', { name: target.name })}
      </p>
      <div className="ws-dialog-buttons">
        <Button variant="ghost" onClick={onClose}>
          {t('common.cancel')}
        </Button>
        <Button variant="destructive" onClick={confirmDelete}>
          {t('common.delete')}
        </Button>
      </div>
    </Dialog>
  );
}
