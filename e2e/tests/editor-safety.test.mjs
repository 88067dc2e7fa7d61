// Typed text is never lost and never stored twice: discarding, saving, reviewing, late replies
// and the window's close request, against the real service.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  chapterRow,
  dialog,
  dialogButton,
  expectTextbox,
  openFirstParagraph as openParagraph,
  paragraphRow,
  saveButton,
  seedArticle,
  startWorkspace,
  textbox,
  expectVersionTabs,
} from './workspace-helpers.mjs';

let ws;
before(async () => {
  ws = await startWorkspace();
});
after(async () => {
  await ws?.close();
});

/** One chapter with two paragraphs; the first has the given versions (oldest first). */
const openFirstParagraph = (title, versions) => openParagraph(ws, title, versions);

const storedVersions = (where) => ws.rpc('paragraphDrafts.list', where);
/** The stored version ids once they match: the delete's reply may come after the box shows. */
async function versionIdsBecome(where, expected) {
  let ids = [];
  for (let i = 0; i < 50; i++) {
    ids = (await storedVersions(where)).map((v) => v.id);
    if (JSON.stringify(ids) === JSON.stringify(expected)) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  return ids;
}
async function storedCurrent(where) {
  const list = await ws.rpc('paragraphs.list', { docId: where.docId, chapterId: where.chapterId });
  return list.find((p) => p.id === where.paragraphId).currentDraftId;
}

describe('editor text safety', () => {
  test('"不保存" before deleting a version shows the stored text of the current version', async () => {
    const { page, where, p1 } = await openFirstParagraph('Discard', ['旧稿。', '新稿。']);
    const [newer, older] = [p1.versions[1], p1.versions[0]];

    // Deleting an older version keeps the target: the box goes back to the current text.
    await textbox(page).fill('不要的字');
    await page.locator(`[data-draft-id="${older}"] .ws-tab-close`).click();
    await dialogButton(page, '删除').click();
    await dialogButton(page, '不保存').click();
    await expectTextbox(page, '新稿。');
    assert.deepEqual(await versionIdsBecome(where, [newer]), [newer]);

    // Deleting the current one: the box shows the new current version, here none is left.
    await page.locator('.editor-textarea').fill('又一次');
    await saveButton(page).click();
    await page.waitForFunction(() => document.querySelectorAll('.draft-tabs [data-draft-id]').length === 2);
    const saved = await storedCurrent(where);
    await textbox(page).fill('也不要');
    await page.locator(`[data-draft-id="${saved}"] .ws-tab-close`).click();
    await dialogButton(page, '删除').click();
    await dialogButton(page, '不保存').click();
    await expectTextbox(page, '新稿。');
    for (let i = 0; i < 50 && (await storedCurrent(where)) !== newer; i++) await new Promise((r) => setTimeout(r, 100));
    assert.equal(await storedCurrent(where), newer);
    assert.equal(await page.locator('.ws-tab-active').getAttribute('data-draft-id'), newer);
    await page.close();
  });

  test('a double click on "保存并切换" stores one version and switches', async () => {
    const { page, where, p2 } = await openFirstParagraph('Double', ['一稿。']);
    await textbox(page).fill('只存一次');
    await paragraphRow(page, p2.id).click();
    await dialogButton(page, '保存并切换').dblclick();
    await expectTextbox(page, '别处。');
    const versions = await storedVersions(where);
    assert.deepEqual(versions.map((v) => v.content), ['只存一次', '一稿。']);
    await page.close();
  });

  test('Save then Review at once stores exactly one new version', async () => {
    const { page, where } = await openFirstParagraph('SaveReview', ['一稿。']);
    await textbox(page).fill('审阅前的字');
    await page.evaluate(() => {
      const buttons = [...document.querySelectorAll('.editor-foot button')];
      buttons.find((b) => b.textContent === '保存').click();
      buttons.find((b) => b.textContent === '审阅').click();
    });
    await page.waitForFunction(() => document.querySelectorAll('.draft-tabs [data-draft-id]').length === 2);
    // Give a second save (the fault) time to land before reading back.
    await page.waitForTimeout(500);
    assert.deepEqual((await storedVersions(where)).map((v) => v.content), ['审阅前的字', '一稿。']);
    await page.close();
  });

  test('a version list answered after a save neither drops the new version nor reverts the box', async () => {
    const { page, where, p1, p2 } = await openFirstParagraph('Late', ['一稿。']);
    await paragraphRow(page, p2.id).click();
    await expectTextbox(page, '别处。');
    // From now on every version list is answered 1.5 s late.
    await page.route('**/api/paragraphDrafts.list', async (route) => {
      await new Promise((r) => setTimeout(r, 1500));
      await route.continue();
    });
    const lateReply = page.waitForResponse('**/api/paragraphDrafts.list');
    await paragraphRow(page, p1.id).click();
    await expectTextbox(page, '一稿。');
    await textbox(page).fill('赶在回复前');
    await saveButton(page).click();
    await page.waitForFunction(() => document.querySelectorAll('.draft-tabs [data-draft-id]').length === 2);
    await lateReply;
    await page.waitForTimeout(200);
    await expectTextbox(page, '赶在回复前');
    const current = await storedCurrent(where);
    assert.notEqual(current, p1.versions[0]);
    assert.equal(await page.locator('.ws-tab-active').getAttribute('data-draft-id'), current);
    await expectVersionTabs(page, 2);
    await page.close();
  });

  test('the window close request: nothing unsaved closes at once; unsaved text asks, then saves and closes', async () => {
    const seeded = await seedArticle(ws.rpc, { title: 'Close', chapters: [{ title: '一', paragraphs: [['原文。']] }] });
    const [p1] = seeded.chapters[0].paragraphs;
    const where = { docId: seeded.docId, chapterId: seeded.chapters[0].id, paragraphId: p1.id };
    const page = await ws.newPage();
    // A stand-in for the shell: records the page's answers to the close request.
    await page.addInitScript(() => {
      window.__closeAnswers = [];
      window.__QUILLORA_BRIDGE__ = {
        invoke: async (command, args) => {
          if (command === 'window.answerClose') window.__closeAnswers.push(args.action);
          return null;
        },
      };
    });
    const askToClose = () => page.evaluate(() => window.dispatchEvent(new CustomEvent('quillora:before-close')));
    const answers = () => page.evaluate(() => window.__closeAnswers);

    await ws.openEditor(page, seeded.docId);
    await askToClose();
    assert.deepEqual(await answers(), ['close']);

    await chapterRow(page, seeded.chapters[0].id).locator('.sidebar-arrow').click();
    await paragraphRow(page, p1.id).click();
    await textbox(page).fill('关窗前写的');
    await askToClose();
    assert.deepEqual(await answers(), ['close', 'wait']);
    // The typed text goes to the service at once, before any timer.
    let snapshots = [];
    for (let i = 0; i < 20 && !snapshots.some((s) => s.content === '关窗前写的'); i++) {
      await new Promise((r) => setTimeout(r, 50));
      snapshots = await ws.rpc('snapshots.get', { docId: seeded.docId });
    }
    assert.deepEqual(snapshots.map((s) => s.content), ['关窗前写的']);
    assert.match(await dialog(page).innerText(), /是否保存后再关闭窗口/);
    await page.screenshot({ path: '/tmp/editor-safety-close.png' });

    await dialogButton(page, '取消').click();
    assert.deepEqual(await answers(), ['close', 'wait', 'stay']);

    await askToClose();
    await dialogButton(page, '保存并关闭').click();
    await page.waitForFunction(() => window.__closeAnswers.at(-1) === 'close');
    assert.deepEqual(await answers(), ['close', 'wait', 'stay', 'wait', 'close']);
    assert.equal((await storedVersions(where))[0].content, '关窗前写的');
    await page.close();
  });

  test('Enter twice in the title field creates one article', async () => {
    const page = await ws.newPage();
    await page.goto(ws.svc.url);
    await page.getByTestId('template-picker').click();
    await page.locator('[data-template-id=novel]').click();
    const input = page.locator('input[name=title]');
    await input.fill('回车两次');
    await input.press('Enter');
    await input.press('Enter').catch(() => {});
    await page.waitForSelector('.sidebar');
    await page.waitForTimeout(300);
    const docs = await ws.rpc('documents.list');
    assert.equal(docs.filter((d) => d.title === '回车两次').length, 1);
    await page.close();
  });
});
