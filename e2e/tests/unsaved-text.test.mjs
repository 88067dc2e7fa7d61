// Unsaved text is kept by the service: it survives a slow save, a reload, a restart on another
// port (a new, empty page storage), and a backup restore never swallows a save the page was
// told had succeeded.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, collectConsoleErrors, shotPath } from '../lib/browser.mjs';
import { serviceRpc, startService } from '../lib/service.mjs';
import { chapterRow, expectTextbox, paragraphRow, saveButton, seedArticle, textbox, toast } from './workspace-helpers.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

/** A service on its own folders, which outlive it so a second one can start on them. */
function folders() {
  const config = mkdtempSync(join(tmpdir(), 'quillora-keep-config-'));
  const data = mkdtempSync(join(tmpdir(), 'quillora-keep-data-'));
  return {
    env: { QUILLORA_CONFIG_DIR: config, QUILLORA_DATA_DIR: data },
    remove: () => {
      rmSync(config, { recursive: true, force: true });
      rmSync(data, { recursive: true, force: true });
    },
  };
}

async function openParagraph(svc, seeded, paragraphId) {
  const page = await browser.newPage();
  page.errors = collectConsoleErrors(page);
  await page.goto(`${svc.url}#/pages/edit/index?docId=${seeded.docId}`);
  await page.waitForSelector('.sidebar');
  await chapterRow(page, seeded.chapters[0].id).locator('.sidebar-arrow').click();
  await paragraphRow(page, paragraphId).click();
  return page;
}

/** The service's snapshots of an article, once one holds `text` (or after 5 s). */
async function snapshotHolding(rpc, docId, text) {
  let list = [];
  for (let i = 0; i < 50; i++) {
    list = await rpc('snapshots.get', { docId });
    if (list.some((s) => s.content === text)) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  return list;
}

describe('unsaved text kept by the service', () => {
  test('typing during a save that takes 2 s, then a reload: the newer text is offered', async () => {
    const dirs = folders();
    const svc = await startService({ env: dirs.env });
    const rpc = serviceRpc(svc);
    try {
      const seeded = await seedArticle(rpc, { title: 'Slow', chapters: [{ title: 'C', paragraphs: [['旧文。']] }] });
      const [p] = seeded.chapters[0].paragraphs;
      const page = await openParagraph(svc, seeded, p.id);
      await expectTextbox(page, '旧文。');
      // The save reaches the service 2 s late, so its version is made after the typing below.
      await page.route('**/api/paragraphDrafts.create', async (route) => {
        await new Promise((r) => setTimeout(r, 2000));
        await route.continue();
      });
      const saved = page.waitForResponse('**/api/paragraphDrafts.create');
      await textbox(page).fill('旧文。第一句');
      await saveButton(page).click();
      await textbox(page).fill('旧文。第一句，保存时又写了一句');
      await saved;
      const list = await snapshotHolding(rpc, seeded.docId, '旧文。第一句，保存时又写了一句');
      assert.deepEqual(list.map((s) => s.content), ['旧文。第一句，保存时又写了一句']);

      page.once('dialog', (d) => d.accept());
      await page.reload();
      await page.waitForSelector('.sidebar');
      await textbox(page).waitFor();
      await expectTextbox(page, '旧文。第一句，保存时又写了一句');
      assert.equal(await toast(page).innerText(), '已恢复未保存的草稿，请记得保存');
      await page.screenshot({ path: shotPath('unsaved-after-slow-save.png') });
      assert.deepEqual(page.errors, []);
      await page.close();
    } finally {
      await svc.stop();
      dirs.remove();
    }
  });

  test('a restart on another port keeps the unsaved text and the language', async () => {
    const dirs = folders();
    let svc = await startService({ env: dirs.env });
    try {
      let rpc = serviceRpc(svc);
      const seeded = await seedArticle(rpc, { title: 'Restart', chapters: [{ title: 'C', paragraphs: [['第一稿。']] }] });
      const [p] = seeded.chapters[0].paragraphs;
      const page = await openParagraph(svc, seeded, p.id);
      await expectTextbox(page, '第一稿。');
      await page.click('[data-settings-button]');
      await page.click('.settings-dialog .chip:has-text("English")');
      await page.keyboard.press('Escape');
      await page.waitForSelector('.settings-dialog', { state: 'detached' });
      await textbox(page).fill('第一稿。重启前写的');
      await snapshotHolding(rpc, seeded.docId, '第一稿。重启前写的');
      for (let i = 0; i < 50 && (await rpc('settings.get')).ui.language !== 'en'; i++) await new Promise((r) => setTimeout(r, 100));
      await page.close();
      const oldPort = svc.port;
      await svc.stop();

      svc = await startService({ env: dirs.env });
      assert.notEqual(svc.port, oldPort);
      rpc = serviceRpc(svc);
      const next = await openParagraph(svc, seeded, p.id);
      await expectTextbox(next, '第一稿。重启前写的');
      assert.equal(await toast(next).innerText(), 'Restored unsaved draft — remember to save');
      assert.equal(await next.evaluate(() => document.documentElement.lang), 'en');
      await next.screenshot({ path: shotPath('unsaved-after-restart.png') });
      assert.deepEqual(next.errors, []);
      await next.close();
    } finally {
      await svc.stop();
      dirs.remove();
    }
  });

  test('"不保存" discards the text: it is not offered again', async () => {
    const dirs = folders();
    const svc = await startService({ env: dirs.env });
    const rpc = serviceRpc(svc);
    try {
      const seeded = await seedArticle(rpc, { title: 'Discard', chapters: [{ title: 'C', paragraphs: [['留下的。'], ['别处。']] }] });
      const [p1, p2] = seeded.chapters[0].paragraphs;
      const page = await openParagraph(svc, seeded, p1.id);
      await textbox(page).fill('不要的字');
      await snapshotHolding(rpc, seeded.docId, '不要的字');
      await paragraphRow(page, p2.id).click();
      await page.locator('.dialog-panel').getByRole('button', { name: '不保存', exact: true }).click();
      await expectTextbox(page, '别处。');
      for (let i = 0; i < 50 && (await rpc('snapshots.get', { docId: seeded.docId })).length > 0; i++) await new Promise((r) => setTimeout(r, 100));
      assert.deepEqual(await rpc('snapshots.get', { docId: seeded.docId }), []);
      await page.reload();
      await page.waitForSelector('.sidebar');
      await paragraphRow(page, p1.id).click();
      await expectTextbox(page, '留下的。');
      assert.equal(await toast(page).count(), 0);
      await page.close();
    } finally {
      await svc.stop();
      dirs.remove();
    }
  });

  test('a restore while the writer saves loses no version the page was told was saved', async () => {
    const dirs = folders();
    const svc = await startService({ env: dirs.env });
    const rpc = serviceRpc(svc);
    try {
      const seeded = await seedArticle(rpc, { title: 'Restore', chapters: [{ title: 'C', paragraphs: [['起点。']] }] });
      const [p] = seeded.chapters[0].paragraphs;
      const where = { docId: seeded.docId, chapterId: seeded.chapters[0].id, paragraphId: p.id };
      const chosen = (await rpc('backups.create')).id;
      const page = await openParagraph(svc, seeded, p.id);
      await expectTextbox(page, '起点。');

      const acknowledged = [];
      page.on('response', async (res) => {
        if (!res.url().endsWith('/api/paragraphDrafts.create')) return;
        const body = await res.json().catch(() => null);
        if (body?.success) acknowledged.push(body.data.id);
      });
      let restore = null;
      for (let i = 1; i <= 8; i++) {
        const answered = page.waitForResponse('**/api/paragraphDrafts.create');
        await textbox(page).fill(`第${i}稿`);
        await saveButton(page).click();
        if (i === 3) restore = rpc('backups.restore', { id: chosen });
        await answered;
      }
      await restore;
      await new Promise((r) => setTimeout(r, 200));
      assert.equal(acknowledged.length, 8);

      // Read back: each acknowledged version is in the data now, or in the copy of the data
      // the restore made before it replaced it.
      const live = (await rpc('paragraphDrafts.list', where)).map((v) => v.id);
      const safety = (await rpc('backups.list')).find((b) => b.id !== chosen).id;
      await rpc('backups.restore', { id: safety });
      const before = (await rpc('paragraphDrafts.list', where)).map((v) => v.id);
      const lost = acknowledged.filter((id) => !live.includes(id) && !before.includes(id));
      assert.deepEqual(lost, []);
      await page.close();
    } finally {
      await svc.stop();
      dirs.remove();
    }
  });
});
