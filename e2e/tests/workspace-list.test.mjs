// The article list as a writer uses it, against the real service.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startWorkspace, toast } from './workspace-helpers.mjs';

let ws;
let files;
before(async () => {
  ws = await startWorkspace();
  files = mkdtempSync(join(tmpdir(), 'quillora-import-'));
});
after(async () => {
  await ws?.close();
  if (files) rmSync(files, { recursive: true, force: true });
});

async function openList() {
  const page = await ws.newPage();
  await page.goto(ws.svc.url);
  await page.locator('.home-card').first().waitFor();
  return page;
}

async function chooseNovelAndTitle(page, title) {
  await page.getByTestId('template-picker').click();
  await page.locator('[data-template-id=novel]').click();
  await page.locator('input[name=title]').fill(title);
}

const button = (page, name) => page.getByRole('button', { name, exact: true });

/** The import preview's chapter titles, once the service has split the text. */
async function previewChapters(page) {
  const list = page.locator('.import-preview .import-chapter-title');
  await list.first().waitFor();
  return list.allInnerTexts();
}

describe('article list', () => {
  test('without a template and title the actions stay disabled', async () => {
    const page = await openList();
    assert.equal(await page.locator('.home-hint').innerText(), '请先选择模板并填写标题，再导入');
    await page.locator('input[name=title]').fill('   ');
    await page.getByTestId('template-picker').click();
    await page.locator('[data-template-id=novel]').click();
    for (const name of ['创建', '粘贴导入', '导入文件']) {
      assert.equal(await button(page, name).getAttribute('aria-disabled'), 'true', name);
    }
    // The chosen template's summary is shown as Markdown.
    assert.ok(await page.locator('.tpl-summary .md-content li').count() > 0);
    await page.close();
  });

  test('creates an article from the novel template and opens it', async () => {
    const page = await openList();
    await chooseNovelAndTitle(page, '  新书  ');
    await button(page, '创建').click();
    await page.waitForSelector('.sidebar');
    assert.match(page.url(), /#\/pages\/edit\/index\?docId=/);
    assert.deepEqual(
      await page.locator('[data-attachment] .sidebar-row-label').allInnerTexts(),
      ['大纲', '人物设定', '世界观设定'],
    );
    assert.equal(await page.title(), '新书 - 全文');
    const docs = await ws.rpc('documents.list');
    assert.ok(docs.some((d) => d.title === '新书' && d.templateId === 'novel'));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('imports a pasted text split at its chapter headings', async () => {
    const page = await openList();
    await chooseNovelAndTitle(page, '粘贴的书');
    await button(page, '粘贴导入').click();
    const text = '第一章 出发\n\n清晨，他收拾行囊。\n\n第二章 路上\n\n雨下了一整天。\n\n第三章 到达\n\n城门在望。';
    await page.locator('.import-textarea').fill(`\n${text}\n`);
    await button(page, '确认').click();
    // Nothing is stored before the preview is confirmed.
    assert.deepEqual(await previewChapters(page), ['第一章 出发', '第二章 路上', '第三章 到达']);
    assert.ok(!(await ws.rpc('documents.list')).some((d) => d.title === '粘贴的书'));
    await button(page, '导入').click();
    await page.waitForSelector('.sidebar');
    assert.deepEqual(
      await page.locator('.sidebar-chapter > .sidebar-row .sidebar-row-label').allInnerTexts(),
      ['第一章 出发', '第二章 路上', '第三章 到达'],
    );
    assert.match(await page.locator('.editor-readonly').innerText(), /雨下了一整天。/);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('refuses a pasted text over 2000000 characters and keeps it in the dialog', async () => {
    const page = await openList();
    await chooseNovelAndTitle(page, '太长');
    await button(page, '粘贴导入').click();
    await page.locator('.import-textarea').evaluate((el, n) => {
      const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
      setter.call(el, '字'.repeat(n));
      el.dispatchEvent(new Event('input', { bubbles: true }));
    }, 2000001);
    await button(page, '确认').click();
    assert.equal(await toast(page).innerText(), '内容过长（上限 200 万字），请拆分后重试');
    assert.equal((await page.locator('.import-textarea').evaluate((el) => el.value.length)), 2000001);
    await page.close();
  });

  test('a pasted import the service refuses keeps the text for another try', async () => {
    const page = await openList();
    await page.route('**/api/documents.importText', (route) =>
      route.fulfill({ contentType: 'application/json', body: JSON.stringify({ success: false, error: '磁盘已满', errCode: 500 }) }),
    );
    await chooseNovelAndTitle(page, '没导进去');
    await button(page, '粘贴导入').click();
    const text = '第一章\n\n贴了很久的一段。';
    await page.locator('.import-textarea').fill(text);
    await button(page, '确认').click();
    await previewChapters(page);
    await button(page, '导入').click();
    // The refusal shows in the preview, which stays open with what it was given.
    assert.equal(await page.locator('.import-preview .import-problem').innerText(), '磁盘已满');
    await button(page, '取消').click();
    // The paste dialog still holds the text.
    await button(page, '粘贴导入').click();
    assert.equal(await page.locator('.import-textarea').inputValue(), text);
    assert.ok(!(await ws.rpc('documents.list')).some((d) => d.title === '没导进去'));
    await page.close();
  });

  test('imports a .txt file', async () => {
    const path = join(files, 'story.txt');
    writeFileSync(path, 'Chapter 1 Home\n\nThe kettle sang.\n\nChapter 2 Away\n\nThe train left.\n');
    const page = await openList();
    await chooseNovelAndTitle(page, 'From a file');
    const chooser = page.waitForEvent('filechooser');
    await button(page, '导入文件').click();
    await (await chooser).setFiles(path);
    assert.deepEqual(await previewChapters(page), ['Chapter 1 Home', 'Chapter 2 Away']);
    await button(page, '导入').click();
    await page.waitForSelector('.sidebar');
    assert.deepEqual(
      await page.locator('.sidebar-chapter > .sidebar-row .sidebar-row-label').allInnerTexts(),
      ['Chapter 1 Home', 'Chapter 2 Away'],
    );
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('imports a GB18030 .txt file as readable text and refuses a binary one', async () => {
    // "第一章 风起\n天亮了，城门开了。" as GB18030, as most Chinese .txt novels are saved.
    const gb = [
      0xb5, 0xda, 0xd2, 0xbb, 0xd5, 0xc2, 0x20, 0xb7, 0xe7, 0xc6, 0xf0, 0x0a, 0xcc, 0xec, 0xc1, 0xc1, 0xc1, 0xcb,
      0xa3, 0xac, 0xb3, 0xc7, 0xc3, 0xc5, 0xbf, 0xaa, 0xc1, 0xcb, 0xa1, 0xa3,
    ];
    const path = join(files, 'gbk.txt');
    writeFileSync(path, Buffer.from(gb));
    const page = await openList();
    await chooseNovelAndTitle(page, '国标文件');
    let chooser = page.waitForEvent('filechooser');
    await button(page, '导入文件').click();
    await (await chooser).setFiles(path);
    assert.equal(await page.locator('.import-preview select[name=encoding]').inputValue(), 'gb18030');
    assert.deepEqual(await previewChapters(page), ['第一章 风起']);
    await button(page, '导入').click();
    await page.waitForSelector('.sidebar');
    assert.deepEqual(await page.locator('.sidebar-chapter > .sidebar-row .sidebar-row-label').allInnerTexts(), ['第一章 风起']);
    assert.match(await page.locator('.editor-readonly').innerText(), /天亮了，城门开了。/);
    await page.close();

    const binary = join(files, 'image.txt');
    writeFileSync(binary, Buffer.from(Array.from({ length: 512 }, (_, i) => (i * 37 + 11) % 256)));
    const again = await openList();
    await chooseNovelAndTitle(again, '不是文本');
    chooser = again.waitForEvent('filechooser');
    await button(again, '导入文件').click();
    await (await chooser).setFiles(binary);
    assert.match(await again.locator('.import-preview [role=alert]').innerText(), /^这个文件不像文本：即使按最接近的编码读取，也有 \d+% 的字符/);
    assert.equal(await button(again, '导入').getAttribute('aria-disabled'), 'true');
    await button(again, '取消').click();
    await again.locator('.import-preview').waitFor({ state: 'detached' });
    assert.deepEqual(again.errors, []);
    await again.close();
  });

  test('renames, exports and deletes an article from its row menu', async () => {
    const doc = await ws.rpc('documents.importText', {
      title: '旧名',
      templateId: 'novel',
      content: '第一章 开始\n\n第一句话。',
    });
    const page = await openList();
    const row = page.locator(`[data-doc-id="${doc.id}"]`);
    const menu = async (entry) => {
      await row.getByRole('button', { name: '更多操作' }).click();
      await row.getByRole('menuitem', { name: entry }).click();
    };

    await menu('重命名');
    const dialog = page.locator('.dialog-panel');
    await dialog.locator('input').fill('第二部');
    await dialog.getByRole('button', { name: '保存' }).click();
    await row.locator('.work-title').getByText('第二部').waitFor();
    assert.match(await row.locator('.work-meta').innerText(), /^长篇小说 · 更新于 /);

    const download = page.waitForEvent('download');
    await menu('Markdown（.md）');
    const file = await download;
    assert.equal(file.suggestedFilename(), '第二部.md');
    const saved = join(files, 'export.md');
    await file.saveAs(saved);
    assert.match(readFileSync(saved, 'utf8'), /第一章 开始[\s\S]*第一句话。/);

    await menu('删除');
    assert.match(await dialog.innerText(), /确定要删除「第二部」吗？/);
    await dialog.getByRole('button', { name: '确认删除' }).click();
    await row.waitFor({ state: 'detached' });
    const docs = await ws.rpc('documents.list');
    assert.ok(!docs.some((d) => d.id === doc.id));
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
