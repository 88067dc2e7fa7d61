// Importing as a new user would, with files in the encodings writers' tools save and a Word
// manuscript: the preview shows the text and chapters before anything is stored.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { shotPath } from '../lib/browser.mjs';
import { repoRoot } from '../lib/service.mjs';
import { startWorkspace } from './workspace-helpers.mjs';

const textFixtures = join(repoRoot, 'packages', 'client', 'src', 'workspace', 'import', 'fixtures');
const big5File = join(textFixtures, 'traditional.big5.txt');
const big5Text = readFileSync(join(textFixtures, 'sources', 'traditional.txt'), 'utf8');
const docxFile = join(repoRoot, 'server', 'tests', 'fixtures', 'docx', 'manuscript.docx');

let ws;
before(async () => {
  ws = await startWorkspace();
});
after(async () => {
  await ws?.close();
});

const button = (page, name) => page.getByRole('button', { name, exact: true });
const dialog = (page) => page.locator('.import-preview');
const encodingMenu = (page) => dialog(page).locator('select[name=encoding]');
const firstLines = (page) => dialog(page).locator('.import-lines');

async function openList(language = 'zh') {
  // The service keeps the writer's language; the page's storage only caches it.
  await ws.rpc('settings.update', { ui: { language } });
  const page = await ws.newPage();
  await page.addInitScript((lang) => localStorage.setItem('quillora-lang', JSON.stringify({ data: lang })), language);
  await page.goto(ws.svc.url);
  await page.locator('.home-card').first().waitFor();
  await page.getByTestId('template-picker').click();
  await page.locator('[data-template-id=novel]').click();
  await page.locator('input[name=title]').fill('歸途');
  return page;
}

async function pickFile(page, path, importLabel) {
  const chooser = page.waitForEvent('filechooser');
  await button(page, importLabel).click();
  await (await chooser).setFiles(path);
  await dialog(page).waitFor();
}

async function chapterTitles(page) {
  await dialog(page).locator('.import-chapter-title').first().waitFor();
  return dialog(page).locator('.import-chapter-title').allInnerTexts();
}

/** The stored article as text: each chapter's title, then its paragraphs, a blank line between. */
async function storedText(docId) {
  const parts = [];
  for (const chapter of await ws.rpc('chapters.list', { docId })) {
    parts.push(chapter.title);
    for (const p of await ws.rpc('paragraphs.list', { docId, chapterId: chapter.id })) {
      const versions = await ws.rpc('paragraphDrafts.list', { docId, chapterId: chapter.id, paragraphId: p.id });
      parts.push(versions.find((v) => v.id === p.currentDraftId).content);
    }
  }
  return parts.join('\n\n');
}

describe('import preview', () => {
  test('a Big5 file: right text and chapters, garble in GB18030, stored exactly as the file holds it', async () => {
    const page = await openList();
    await pickFile(page, big5File, '导入文件');
    assert.equal(await encodingMenu(page).inputValue(), 'big5');
    assert.match(await firstLines(page).innerText(), /^第一章 歸途\n夜色漸濃，他獨自走過長長的石橋。/);
    assert.deepEqual(await chapterTitles(page), ['第一章 歸途', '第二章 舊宅']);
    assert.match(await dialog(page).locator('.import-total').innerText(), /^共 2 章，\d+ 字$/);
    await page.screenshot({ path: shotPath('import-preview-big5-zh.png') });

    await encodingMenu(page).selectOption('gb18030');
    const garbled = await firstLines(page).innerText();
    assert.doesNotMatch(garbled, /歸途|夜色/);
    assert.notEqual(garbled.trim(), '');
    await page.screenshot({ path: shotPath('import-preview-garbled-zh.png') });

    await encodingMenu(page).selectOption('big5');
    assert.deepEqual(await chapterTitles(page), ['第一章 歸途', '第二章 舊宅']);
    assert.deepEqual(await ws.rpc('documents.list'), [], 'nothing stored before Import');
    await button(page, '导入').click();
    await page.waitForSelector('.sidebar');
    const docId = new URL(page.url().replace('#', '')).searchParams.get('docId');
    assert.equal(await storedText(docId), big5Text.trim());
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('in English, the same preview', async () => {
    const page = await openList('en');
    const before = (await ws.rpc('documents.list')).length;
    await pickFile(page, big5File, 'Import file');
    assert.deepEqual(await chapterTitles(page), ['第一章 歸途', '第二章 舊宅']);
    assert.equal(await dialog(page).getByRole('heading', { level: 3 }).first().innerText(), 'First lines');
    assert.match(await encodingMenu(page).locator('option:checked').innerText(), /^Big5 \(detected\)$/);
    await page.screenshot({ path: shotPath('import-preview-big5-en.png') });
    await button(page, 'Cancel').click();
    await dialog(page).waitFor({ state: 'detached' });
    assert.equal((await ws.rpc('documents.list')).length, before, 'Cancel stores nothing');
    await page.close();
  });

  test('a Word manuscript made by LibreOffice: chapters from its headings', async () => {
    const page = await openList();
    await pickFile(page, docxFile, '导入文件');
    assert.equal(await encodingMenu(page).count(), 0);
    assert.deepEqual(await chapterTitles(page), ['开篇', '第一章 雾起', '一、码头', '第二章 来信']);
    assert.match(await firstLines(page).innerText(), /^写在前面：这是第三稿。\n第一章 雾起/);
    await page.screenshot({ path: shotPath('import-preview-docx-zh.png') });
    await button(page, '导入').click();
    await page.waitForSelector('.sidebar');
    assert.deepEqual(
      await page.locator('.sidebar-chapter > .sidebar-row .sidebar-row-label').allInnerTexts(),
      ['开篇', '第一章 雾起', '一、码头', '第二章 来信'],
    );
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
