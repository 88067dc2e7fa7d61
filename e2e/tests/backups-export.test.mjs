// Backups in the settings page and the export formats of the article list, against the real
// service.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { shotPath } from '../lib/browser.mjs';
import { seedArticle, startWorkspace } from './workspace-helpers.mjs';

let ws;
let files;
before(async () => {
  ws = await startWorkspace();
  files = mkdtempSync(join(tmpdir(), 'quillora-export-'));
});
after(async () => {
  await ws?.close();
  if (files) rmSync(files, { recursive: true, force: true });
});

describe('backups', () => {
  test('back up now, delete the article, restore it after confirming', async () => {
    const { docId } = await seedArticle(ws.rpc, { title: '留下的文章', chapters: [{ title: '第一章', paragraphs: [['雪落无声。']] }] });
    const page = await ws.newPage();
    await page.goto(`${ws.svc.url}#/pages/settings/index`);
    const section = page.locator('[data-section="backups"]');
    await section.waitFor();

    await section.getByRole('button', { name: '立即备份', exact: true }).click();
    await section.getByText('已备份').waitFor();
    const rows = section.locator('.backup-row');
    assert.equal(await rows.count(), 1);
    assert.match(await rows.first().innerText(), /1 篇文章/);

    await ws.rpc('documents.delete', { docId });
    assert.equal((await ws.rpc('documents.list')).length, 0);

    // Cancel leaves everything as it is.
    await rows.first().getByRole('button', { name: '恢复' }).click();
    const dialog = page.locator('.dialog-panel');
    assert.match(await dialog.innerText(), /替换当前全部数据/);
    await page.screenshot({ path: shotPath('backups-restore-dialog.png') });
    await dialog.getByRole('button', { name: '取消' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal((await ws.rpc('documents.list')).length, 0);

    await rows.first().getByRole('button', { name: '恢复' }).click();
    const reloaded = page.waitForEvent('load');
    await dialog.getByRole('button', { name: '恢复', exact: true }).click();
    await reloaded;
    const docs = await ws.rpc('documents.list');
    assert.deepEqual(docs.map((d) => d.title), ['留下的文章']);
    // The state before the restore was backed up first: two backups now.
    await section.locator('.backup-row').nth(1).waitFor();
    assert.equal(await section.locator('.backup-row').count(), 2);
    await page.screenshot({ path: shotPath('backups-section.png') });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a refused restore keeps the dialog open with the reason', async () => {
    const page = await ws.newPage();
    await page.route('**/api/backups.restore', (route) =>
      route.fulfill({
        contentType: 'application/json',
        body: JSON.stringify({ success: false, error: '该备份文件已损坏，未执行恢复，当前数据保持不变。请选择其他备份', errCode: 'BACKUP_DAMAGED' }),
      }),
    );
    await page.goto(`${ws.svc.url}#/pages/settings/index`);
    const section = page.locator('[data-section="backups"]');
    await section.locator('.backup-row').first().getByRole('button', { name: '恢复' }).click();
    const dialog = page.locator('.dialog-panel');
    await dialog.getByRole('button', { name: '恢复', exact: true }).click();
    await dialog.getByText('该备份文件已损坏').waitFor();
    assert.equal(await dialog.getByRole('button', { name: '取消' }).getAttribute('aria-disabled'), null);
    await page.close();
  });
});

describe('export formats', () => {
  test('the row menu exports Markdown, Word and EPUB files', async () => {
    const { docId } = await seedArticle(ws.rpc, { title: '长夜', chapters: [{ title: '第一章 雪', paragraphs: [['雪落无声。']] }] });
    const page = await ws.newPage();
    await page.goto(ws.svc.url);
    const row = page.locator(`[data-doc-id="${docId}"]`);
    await row.waitFor();
    for (const [entry, name, magic] of [
      ['Markdown（.md）', '长夜.md', '# 长夜'],
      ['Word（.docx）', '长夜.docx', 'PK'],
      ['EPUB（.epub）', '长夜.epub', 'PK'],
    ]) {
      await row.getByRole('button', { name: '更多操作' }).click();
      if (entry.startsWith('Markdown')) await page.screenshot({ path: shotPath('export-menu.png') });
      const download = page.waitForEvent('download');
      await row.getByRole('menuitem', { name: entry }).click();
      const file = await download;
      assert.equal(file.suggestedFilename(), name);
      const saved = join(files, name);
      await file.saveAs(saved);
      const bytes = readFileSync(saved);
      assert.equal(bytes.subarray(0, Buffer.byteLength(magic)).toString('utf8'), magic, name);
      if (name.endsWith('.epub')) assert.equal(bytes.subarray(30, 38).toString('latin1'), 'mimetype');
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
