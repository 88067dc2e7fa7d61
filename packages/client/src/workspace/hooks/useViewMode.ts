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

  // Every switch takes a number; an attachment that is still being made sure of when a later
  // switch comes is not shown: the later click wins.
  const switches = useRef(0);
  const show = useCallback((next: ViewState) => {
    switches.current += 1;
    setView(next);
  }, []);

  const clearView = useCallback(() => show(NO_VIEW), [show]);
  const switchToParagraph = useCallback(
    (chapterId: string, paragraphId: string) => show({ ...NO_VIEW, selection: { chapterId, paragraphId } }),
    [show],
  );
  const switchToChapter = useCallback((chapterId: string) => show({ ...NO_VIEW, viewingChapterId: chapterId }), [show]);
  const switchToFullText = useCallback(() => show({ ...NO_VIEW, viewingFullText: true }), [show]);
  const switchToAttachment = useCallback(
    async (type: string) => {
      const { docId: id, template: tpl, ensureAttachment: ensure } = latest.current;
      const asked = ++switches.current;
      if (id && ensure && tpl?.attachments.some((slot) => slot.type === type)) {
        try {
          await ensure(id, type);
        } catch (err) {
          console.error('[switchToAttachment]', err);
          if (asked === switches.current) showErrorToast(t('error.loadFailed'));
          return;
        }
      }
      if (asked !== switches.current || latest.current.docId !== id) return;
      show({ ...NO_VIEW, editingAttachmentId: type });
    },
    [show],
  );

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
