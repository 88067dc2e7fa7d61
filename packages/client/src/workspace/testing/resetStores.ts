import { resetHeldSnapshots } from '../session/snapshots';
import { useAttachmentStore } from '../stores/attachmentStore';
import { useChapterStore } from '../stores/chapterStore';
import { useDocumentStore } from '../stores/documentStore';
import { useParagraphDraftStore } from '../stores/paragraphDraftStore';
import { useParagraphStore } from '../stores/paragraphStore';

/** Back to the start values, for tests that need a fresh page. */
export function resetWorkspaceStores() {
  resetHeldSnapshots();
  useDocumentStore.setState({ documents: [], loading: false });
  useChapterStore.setState({ docId: null, chapters: [] });
  useParagraphStore.setState({ docId: null, paragraphsByChapter: {} });
  useParagraphDraftStore.setState({ docId: null, draftsByParagraph: {}, hasMoreByParagraph: {}, partialByParagraph: {} });
  useAttachmentStore.setState({
    docId: null,
    templates: [],
    attachments: {},
    draftsByAttachment: {},
    hasMoreByAttachment: {},
  });
}
