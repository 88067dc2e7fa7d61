import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { eventBus } from '../../core/bus';
import { localize, useLanguageStore, useT } from '../../core/i18n';
import { LayoutShell } from '../../core/layout/LayoutShell';
import { useUiStore } from '../../core/layout/uiStore';
import { navigateTo, preloadRoute, usePageShow } from '../../core/router';
import { Button } from '../../core/ui/Button';
import { Dialog } from '../../core/ui/Dialog';
import { Icon } from '../../core/ui/Icon';
import { Input } from '../../core/ui/Input';
import { Markdown } from '../../core/ui/Markdown';
import { Spinner } from '../../core/ui/Spinner';
import { showErrorToast, showToast } from '../../core/ui/toast';
import { IMPORT_LIMIT } from '../../workspace/import/importProblem';
import { ImportPreviewDialog } from '../../workspace/import/ImportPreviewDialog';
import { useImportPreview } from '../../workspace/import/useImportPreview';
import { useAttachmentStore } from '../../workspace/stores/attachmentStore';
import { useDocumentStore } from '../../workspace/stores/documentStore';
import type { Article, Template } from '../../workspace/types';
import { exportDocument, type ExportFormat } from './exportDocument';
import { TemplatePicker } from './TemplatePicker';
import { WorkRow } from './WorkRow';
import '../../workspace/workspace.css';
import './index.css';

function openArticle(id: string) {
  void navigateTo({ url: `/pages/edit/index?docId=${encodeURIComponent(id)}` });
}

function messageOf(err: unknown, fallbackKey: string, t: (k: string) => string): string {
  return err instanceof Error && err.message ? err.message : t(fallbackKey);
}

function loadAll() {
  const documents = useDocumentStore.getState();
  (documents.takeEarlyLoad() ?? documents.loadDocuments()).catch(() => {});
  useAttachmentStore.getState().loadTemplates().catch(() => {});
}

/** One showing of the list: its state starts afresh every time the page is shown. */
function DocumentListContent() {
  const t = useT();
  const documents = useDocumentStore((s) => s.documents);
  const loading = useDocumentStore((s) => s.loading);
  const templates = useAttachmentStore((s) => s.templates);
  const language = useLanguageStore((s) => s.language);

  const [title, setTitle] = useState('');
  const [templateId, setTemplateId] = useState('');
  const [creating, setCreating] = useState(false);
  const [exporting, setExporting] = useState<string | null>(null);
  const [importOpen, setImportOpen] = useState(false);
  const [importText, setImportText] = useState('');
  const [pendingDelete, setPendingDelete] = useState<Article | null>(null);
  const [openMenu, setOpenMenu] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<Article | null>(null);
  const [renameText, setRenameText] = useState('');
  const [deleting, setDeleting] = useState(false);

  const preview = useImportPreview(openArticle);
  const importing = preview.state.status === 'open' && preview.state.view.stage === 'importing';

  const chosen: Template | undefined = templates.find((tpl) => tpl.id === templateId);
  const ready = Boolean(templateId) && title.trim() !== '';

  // From the list a writer mostly opens an article: its editor's code is fetched meanwhile.
  useEffect(() => preloadRoute('pages/edit/index'), []);

  // Before the first paint: the list's request leaves while the page is drawn, not after.
  useLayoutEffect(() => {
    loadAll();
    return eventBus.on('auth:changed', (payload?: { authed?: boolean }) => {
      if (payload?.authed === true) loadAll();
    });
  }, []);

  // Set at once (not on the next render): a second Enter in the same moment must not create a
  // second article.
  const createRunning = useRef(false);
  const handleCreate = async () => {
    const trimmed = title.trim();
    if (!trimmed || !templateId || createRunning.current) return;
    createRunning.current = true;
    setCreating(true);
    try {
      const doc = await useDocumentStore.getState().createDocument(trimmed, templateId);
      setTitle('');
      setTemplateId('');
      openArticle(doc.id);
    } catch (err) {
      console.error('[createDocument]', err);
    } finally {
      createRunning.current = false;
      setCreating(false);
    }
  };

  const requireImportPrereq = (): Template | null => {
    if (chosen && title.trim()) return chosen;
    showToast(t('home.importPrereq'));
    return null;
  };

  // Both imports open the preview; its "Import" stores what it shows, under the title and
  // template chosen now.
  const handleTextImport = () => {
    if (importing) return;
    const template = requireImportPrereq();
    if (!template) return;
    const text = importText.trim();
    if (!text) return;
    if (text.length > IMPORT_LIMIT) {
      showToast(t('home.importTooLarge'));
      return;
    }
    // The pasted text stays in its box until the article is stored: a cancelled or failed
    // import loses nothing, and the next paste dialog shows it again.
    setImportOpen(false);
    preview.openText(text);
  };

  const handleImport = async () => {
    if (importing) return;
    if (!requireImportPrereq()) return;
    await preview.openFile();
  };

  const confirmImport = () => {
    const template = requireImportPrereq();
    if (template) void preview.confirm(title.trim(), template.id);
  };

  const closeImport = () => {
    if (importing) return;
    setImportOpen(false);
    setImportText('');
  };

  const handleRename = async () => {
    const text = renameText.trim();
    if (!renaming || !text) return;
    try {
      await useDocumentStore.getState().updateDocument(renaming.id, { title: text });
      setRenaming(null);
    } catch (err) {
      showErrorToast(messageOf(err, 'common.renameFailed', t));
    }
  };

  const handleDelete = async () => {
    if (!pendingDelete) return;
    setDeleting(true);
    try {
      await useDocumentStore.getState().deleteDocument(pendingDelete.id);
    } catch (err) {
      console.error('[deleteDocument]', err);
    } finally {
      setDeleting(false);
      setPendingDelete(null);
    }
  };

  const exportDoc = async (article: Article, format: ExportFormat) => {
    if (exporting === article.id) return;
    setExporting(article.id);
    try {
      await exportDocument(article, format);
    } catch (err) {
      showErrorToast(messageOf(err, 'home.exportFailed', t));
    } finally {
      setExporting(null);
    }
  };

  // "确认删除" in Chinese; English words need the space between them.
  const confirmDeleteLabel = [t('common.confirm'), t('common.delete')].join(language === 'en' ? ' ' : '');
  const chosenDesc = chosen ? localize(chosen.desc) : '';
  const chosenSummary = chosen ? localize(chosen.summary) : '';

  const createCard = (
    <section className="home-card">
      <h2 className="home-card-title">{t('home.createWorks')}</h2>
      <TemplatePicker templates={templates} chosenId={templateId} onChoose={setTemplateId} />
      {(chosenDesc || chosenSummary) && (
        <div className="tpl-summary">
          {chosenDesc && <div className="tpl-summary-desc">{chosenDesc}</div>}
          {chosenSummary && <Markdown content={chosenSummary} />}
        </div>
      )}
      <div className="home-create-row">
        <Input
          className="home-title-input"
          name="title"
          value={title}
          placeholder={t('doc.newTitle')}
          onChange={setTitle}
          onEnter={handleCreate}
        />
        <Button disabled={creating || !ready} onClick={handleCreate}>
          {t('doc.create')}
        </Button>
        <Button variant="outline" disabled={importing || !ready} onClick={() => setImportOpen(true)}>
          {importing ? t('home.importing') : t('home.importText')}
        </Button>
        <Button variant="outline" disabled={importing || !ready} onClick={handleImport}>
          {t('home.importFile')}
        </Button>
      </div>
      {!ready && <div className="home-hint">{t('home.importPrereq')}</div>}
    </section>
  );

  const worksCard = (
    <section className="home-card">
      <div className="home-works-head">
        <h2 className="home-card-title">{t('home.allWorks')}</h2>
        {!loading && documents.length > 0 && <span className="home-count">{t('home.count', { n: documents.length })}</span>}
      </div>
      {loading ? (
        <div className="home-center">
          <Spinner />
        </div>
      ) : documents.length === 0 ? (
        <div className="home-empty">
          <Icon name="book" size={40} color="var(--muted-fg)" />
          <span>{t('doc.emptyHint')}</span>
        </div>
      ) : (
        <div className="work-list">
          {documents.map((doc) => (
            <WorkRow
              key={doc.id}
              article={doc}
              templates={templates}
              menuOpen={openMenu === doc.id}
              onOpen={() => openArticle(doc.id)}
              onToggleMenu={() => setOpenMenu((cur) => (cur === doc.id ? null : doc.id))}
              onCloseMenu={() => setOpenMenu(null)}
              onRename={() => {
                setRenaming(doc);
                setRenameText(doc.title);
              }}
              onExport={(format) => void exportDoc(doc, format)}
              onDelete={() => setPendingDelete(doc)}
            />
          ))}
        </div>
      )}
    </section>
  );

  return (
    <LayoutShell
      variant="home"
      content={
        <div className="home-page">
          {createCard}
          {worksCard}
        </div>
      }
      footer={<span className="shell-footer-text">{t('footer.copyright')}</span>}
    >
      <Dialog open={importOpen} title={t('home.importText')} onClose={closeImport}>
        <textarea
          className="import-textarea"
          value={importText}
          placeholder={t('home.importTextPlaceholder')}
          onChange={(e) => setImportText(e.target.value)}
        />
        <div className="ws-dialog-buttons">
          <Button variant="ghost" onClick={closeImport}>
            {t('common.cancel')}
          </Button>
          <Button disabled={importing || !importText.trim() || !ready} onClick={handleTextImport}>
            {importing ? t('home.importing') : t('common.confirm')}
          </Button>
        </div>
      </Dialog>

      <ImportPreviewDialog
        state={preview.state}
        onEncoding={preview.chooseEncoding}
        onConfirm={confirmImport}
        onClose={preview.close}
      />

      <Dialog open={renaming !== null} title={t('common.rename')} onClose={() => setRenaming(null)}>
        <Input value={renameText} placeholder={t('doc.newTitle')} focus onChange={setRenameText} onEnter={handleRename} />
        <div className="ws-dialog-buttons home-dialog-buttons">
          <Button variant="ghost" onClick={() => setRenaming(null)}>
            {t('common.cancel')}
          </Button>
          <Button disabled={!renameText.trim()} onClick={handleRename}>
            {t('common.save')}
          </Button>
        </div>
      </Dialog>

      <Dialog open={pendingDelete !== null} title={t('doc.deleteTitle')} onClose={() => !deleting && setPendingDelete(null)}>
        <p className="ws-dialog-text">{t('doc.deleteConfirm', { title: pendingDelete?.title ?? '' })}</p>
        <div className="ws-dialog-buttons">
          <Button variant="ghost" disabled={deleting} onClick={() => setPendingDelete(null)}>
            {t('common.cancel')}
          </Button>
          <Button variant="destructive" disabled={deleting} onClick={handleDelete}>
            {deleting ? t('doc.deleting') : confirmDeleteLabel}
          </Button>
        </div>
      </Dialog>

      {importing && (
        <div className="import-overlay" role="status">
          <Spinner />
        </div>
      )}
    </LayoutShell>
  );
}

export default function DocumentListPage() {
  const t = useT();
  const brand = t('brand.name');
  // Coming back from the editor starts the page afresh, with a new load of the list.
  const [showing, setShowing] = useState(0);
  usePageShow(() => setShowing((n) => n + 1));

  useEffect(() => {
    useUiStore.getState().setBreadcrumb(brand);
    return () => useUiStore.getState().setBreadcrumb('');
  }, [brand, showing]);

  return <DocumentListContent key={showing} />;
}

export { DocumentListPage };
