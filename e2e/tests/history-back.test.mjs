// The browser's Back (the fallback browser's button, a mouse's back button) against the real
// service: it passes the unsaved question like every other way out of the editor, and after a
// reload it does not leave a second editor mounted.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chapterRow, dialog, dialogButton, expectTextbox, paragraphRow, seedArticle, startWorkspace, textbox } from './workspace-helpers.mjs';

let ws;
before(async () => {
  ws = await startWorkspace();
});
after(async () => {
  await ws?.close();
});

/** The list, then the article opened from it, on its first paragraph. */
async function openFromList(title) {
  const seeded = await seedArticle(ws.rpc, { title, chapters: [{ title: '一', paragraphs: [['第一稿。']] }] });
  const [p1] = seeded.chapters[0].paragraphs;
  const page = await ws.newPage();
  await page.goto(ws.svc.url);
  await page.locator(`.work-row[data-doc-id="${seeded.docId}"]`).click();
  await page.waitForSelector('.sidebar');
  await chapterRow(page, seeded.chapters[0].id).locator('.sidebar-arrow').click();
  await paragraphRow(page, p1.id).click();
  await expectTextbox(page, '第一稿。');
  return { page, seeded, p1 };
}

const editorsMounted = (page) => page.locator('.page[data-route="pages/edit/index"]').count();

describe('moving back in the browser history', () => {
  test('with unsaved text asks first; Cancel stays with the text, "不保存" leaves', async () => {
    const { page, seeded } = await openFromList('后退');
    await textbox(page).fill('还没保存的字');
    await page.goBack();
    await dialog(page).getByText('当前内容尚未保存').waitFor();
    assert.equal(await textbox(page).inputValue(), '还没保存的字');
    assert.match(page.url(), /pages\/edit\/index/);

    await dialogButton(page, '取消').click();
    assert.equal(await textbox(page).inputValue(), '还没保存的字');

    await page.goBack();
    await dialogButton(page, '不保存').click();
    await page.locator(`.work-row[data-doc-id="${seeded.docId}"]`).waitFor();
    assert.equal(await editorsMounted(page), 0);
    assert.match(page.url(), /pages\/index\/index/);
    let kept = await ws.rpc('snapshots.get', { docId: seeded.docId });
    for (let i = 0; i < 50 && kept.length > 0; i++) {
      await new Promise((r) => setTimeout(r, 100));
      kept = await ws.rpc('snapshots.get', { docId: seeded.docId });
    }
    assert.deepEqual(kept, []);
    assert.deepEqual(page.errors, []);
  });

  test('after a reload on the editor leaves it, and opening the article again mounts one editor', async () => {
    const { page, seeded } = await openFromList('重新加载');
    await page.reload();
    await page.waitForSelector('.sidebar');
    await page.goBack();
    const row = page.locator(`.work-row[data-doc-id="${seeded.docId}"]`);
    await row.waitFor();
    assert.equal(await editorsMounted(page), 0);
    await row.click();
    await page.waitForSelector('.sidebar');
    assert.equal(await editorsMounted(page), 1);
    assert.deepEqual(page.errors, []);
  });
});
