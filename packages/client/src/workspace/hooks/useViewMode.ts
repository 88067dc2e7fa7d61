import { useCallback, useMemo, useRef, useState } from 'react';
import { t } from '../../core/i18n';
import { showErrorToast } from '../../core/ui/toast';
import type { Attachment, Template } from '../types';

export interface ParagraphSelection {
  chapterId: string;
  paragraphId: string;
}

export type SelectionContext = 'fulltext' | 'attachment' | 'chapter' | 'paragraph' | null;

interface ViewState {
  selection: ParagraphSelection | null;
  editingAttachmentId: string | null;
  viewingChapterId: string | null;
  viewingFullText: boolean;
}

const NO_VIEW: ViewState = { selection: null, editingAttachmentId: null, viewingChapterId: null, viewingFullText: false };

export function selectionContextOf(view: ViewState): SelectionContext {
  if (view.viewingFullText) return 'fulltext';
  if (view.editingAttachmentId) return 'attachment';
  if (view.viewingChapterId) return 'chapter';
  if (view.selection) return 'paragraph';
  return null;
}

export interface ViewModeOptions {
  docId: string;
  template: Template | null | undefined;
  ensureAttachment?: (docId: string, type: string) => Promise<Attachment>;
}

/** Which one of the editor's views is shown; switching always replaces the whole view. */
export function useViewMode({ docId, template, ensureAttachment }: ViewModeOptions) {
  const [view, setView] = useState<ViewState>(NO_VIEW);
  const latest = useRef({ docId, template, ensureAttachment });
  latest.current = { docId, template, ensureAttachment };

  const clearView = useCallback(() => setView(NO_VIEW), []);
  const switchToParagraph = useCallback(
    (chapterId: string, paragraphId: string) => setView({ ...NO_VIEW, selection: { chapterId, paragraphId } }),
    [],
  );
  const switchToChapter = useCallback((chapterId: string) => setView({ ...NO_VIEW, viewingChapterId: chapterId }), []);
  const switchToFullText = useCallback(() => setView({ ...NO_VIEW, viewingFullText: true }), []);
  const switchToAttachment = useCallback(async (type: string) => {
    const { docId: id, template: tpl, ensureAttachment: ensure } = latest.current;
    if (id && ensure && tpl?.attachments.some((slot) => slot.type === type)) {
      try {
        await ensure(id, type);
      } catch (err) {
        console.error('[switchToAttachment]', err);
        showErrorToast(t('error.loadFailed'));
        return;
      }
    }
    setView({ ...NO_VIEW, editingAttachmentId: type });
  }, []);

  const selectionContext = selectionContextOf(view);
  return useMemo(
    () => ({
      ...view,
      selectionContext,
      isEditable: selectionContext === 'attachment' || selectionContext === 'paragraph',
      clearView,
      switchToParagraph,
      switchToChapter,
      switchToFullText,
      switchToAttachment,
    }),
    [view, selectionContext, clearView, switchToParagraph, switchToChapter, switchToFullText, switchToAttachment],
  );
}
