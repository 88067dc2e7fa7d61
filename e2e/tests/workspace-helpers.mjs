// Shared set-up of the workspace browser tests: one service and one browser per test file,
// service actions for seeding data, and a page opened on an article.
import { serviceRpc, startService } from '../lib/service.mjs';
import { launchBrowser, collectConsoleErrors } from '../lib/browser.mjs';

export async function startWorkspace() {
  const svc = await startService();
  const browser = await launchBrowser();
  const rpc = serviceRpc(svc);
  return {
    svc,
    browser,
    rpc,
    async close() {
      await browser.close();
      await svc.stop();
    },
    /** A fresh page; console errors are collected in `page.errors`. */
    async newPage(viewport) {
      const page = await browser.newPage(viewport ? { viewport } : undefined);
      page.errors = collectConsoleErrors(page);
      return page;
    },
    /** Opens the editor on an article and waits until its outline is shown. */
    async openEditor(page, docId) {
      await page.goto(`${svc.url}#/pages/edit/index?docId=${docId}`);
      await page.waitForSelector('.sidebar');
    },
  };
}

/** Article with chapters of paragraphs, each paragraph with the given version texts (oldest first). */
export async function seedArticle(rpc, { title = 'Seed', chapters }) {
  const doc = await rpc('documents.create', { title, description: '', templateId: 'novel' });
  const ids = { docId: doc.id, chapters: [] };
  for (const chapter of chapters) {
    const c = await rpc('chapters.create', { docId: doc.id, title: chapter.title });
    const entry = { id: c.id, paragraphs: [] };
    for (const versions of chapter.paragraphs) {
      const p = await rpc('paragraphs.create', { docId: doc.id, chapterId: c.id, name: '' });
      const versionIds = [];
      for (const content of versions) {
        const v = await rpc('paragraphDrafts.create', { docId: doc.id, chapterId: c.id, paragraphId: p.id, content });
        versionIds.push(v.id);
      }
      entry.paragraphs.push({ id: p.id, versions: versionIds });
    }
    ids.chapters.push(entry);
  }
  return ids;
}

export const textbox = (page) => page.locator('.editor-textarea');
export const saveButton = (page) => page.locator('.editor-foot').getByRole('button', { name: '保存', exact: true });
export const versionTabs = (page) => page.locator('.draft-tabs [data-draft-id]');
/** Waits until the version tabs number `n`: a paragraph's list arrives after its text when it is opened. */
export async function expectVersionTabs(page, n) {
  await page.waitForFunction((want) => document.querySelectorAll('.draft-tabs [data-draft-id]').length === want, n);
}
export const paragraphRow = (page, paragraphId) => page.locator(`[data-paragraph-id="${paragraphId}"] .sidebar-row-label`);
export const chapterRow = (page, chapterId) => page.locator(`[data-chapter-id="${chapterId}"] > .sidebar-row`);
export const toast = (page) => page.locator('.toast');

/** Waits until the text box holds `value`; fails with what it holds otherwise. */
export async function expectTextbox(page, value, timeout = 5000) {
  try {
    await page.waitForFunction((v) => document.querySelector('.editor-textarea')?.value === v, value, { timeout });
  } catch {
    const actual = await page.locator('.editor-textarea').inputValue().catch(() => '(no text box)');
    throw new Error(`text box holds ${JSON.stringify(actual)}, expected ${JSON.stringify(value)}`);
  }
}

export const dialog = (page) => page.locator('.dialog-panel');
export const dialogButton = (page, name) => dialog(page).getByRole('button', { name, exact: true });

/** One chapter with two paragraphs, the first with the given versions (oldest first), opened on the first. */
export async function openFirstParagraph(ws, title, versions) {
  const seeded = await seedArticle(ws.rpc, { title, chapters: [{ title: '一', paragraphs: [versions, ['别处。']] }] });
  const [p1, p2] = seeded.chapters[0].paragraphs;
  const page = await ws.newPage();
  await ws.openEditor(page, seeded.docId);
  await chapterRow(page, seeded.chapters[0].id).locator('.sidebar-arrow').click();
  await paragraphRow(page, p1.id).click();
  await expectTextbox(page, versions.at(-1));
  const where = { docId: seeded.docId, chapterId: seeded.chapters[0].id, paragraphId: p1.id };
  return { page, where, p1, p2, seeded };
}
