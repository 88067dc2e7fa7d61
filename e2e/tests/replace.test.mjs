// Find & replace across the manuscript from the search panel, against the real service:
// the confirmation counts, the new versions, the refusal while text is unsaved, the Latin
// options, and axe on the panel and the confirmation.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { shotPath } from '../lib/browser.mjs';
import { chapterRow, expectTextbox, paragraphRow, seedArticle, startWorkspace, textbox } from './workspace-helpers.mjs';

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

let ws;
before(async () => {
  ws = await startWorkspace();
});
after(async () => {
  await ws?.close();
});

async function serious(page) {
  await page.evaluate(axeSource);
  const found = await page.evaluate(() =>
    window.axe.run(document, { resultTypes: ['violations'] }).then((r) =>
      r.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')).slice(0, 5) })),
    ),
  );
  return found.filter((v) => v.impact === 'serious' || v.impact === 'critical');
}

async function seed(title) {
  const seeded = await seedArticle(ws.rpc, {
    title,
    chapters: [
      { title: '第一回', paragraphs: [['林黛玉进贾府，宝玉初见黛玉。'], ['贾母笑道：凤辣子来了。']] },
      { title: 'Two', paragraphs: [['Holmes met HOLMES at Holmesworth.']] },
    ],
  });
  await ws.rpc('attachments.ensure', { docId: seeded.docId, type: 'characters' });
  await ws.rpc('attachmentDrafts.create', { docId: seeded.docId, type: 'characters', content: '黛玉：林如海之女。' });
  return seeded;
}

const field = (page) => page.locator('.ms-field input[type="search"]');

async function openReplace(page, query, replacement) {
  await field(page).fill(query);
  await page.locator('.ms-count').waitFor();
  if (!(await page.getByLabel('替换为').isVisible())) await page.getByRole('button', { name: '替换', exact: true }).click();
  await page.getByLabel('替换为').fill(replacement);
}

/** A page on the seeded article's first paragraph, showing `text`. */
async function openFirstParagraph(seeded, text) {
  const page = await ws.newPage();
  await ws.openEditor(page, seeded.docId);
  const [p1] = seeded.chapters[0].paragraphs;
  await chapterRow(page, seeded.chapters[0].id).locator('.sidebar-arrow').click();
  await paragraphRow(page, p1.id).click();
  await expectTextbox(page, text);
  return page;
}

/** The texts of the paragraph's versions, newest first, once there are `count` of them. */
async function versionTexts(where, count) {
  let versions = await ws.rpc('paragraphDrafts.list', where);
  for (let i = 0; i < 50 && versions.length < count; i++) {
    await new Promise((r) => setTimeout(r, 100));
    versions = await ws.rpc('paragraphDrafts.list', where);
  }
  return versions.map((v) => v.content);
}

describe('replace across the manuscript', () => {
  test('replaces the checked places after a confirmation, one new version each, and the editor follows', async () => {
    const seeded = await seed('替换');
    const page = await ws.newPage();
    await ws.openEditor(page, seeded.docId);
    const [p1] = seeded.chapters[0].paragraphs;
    await chapterRow(page, seeded.chapters[0].id).locator('.sidebar-arrow').click();
    await paragraphRow(page, p1.id).click();
    await expectTextbox(page, '林黛玉进贾府，宝玉初见黛玉。');

    await openReplace(page, '黛玉', '颦儿');
    assert.equal(await page.locator('.ms-hit-row input[type="checkbox"]:checked').count(), 2);
    assert.deepEqual(await serious(page), []);
    await page.getByRole('button', { name: '替换所选' }).click();
    const dialog = page.getByRole('dialog', { name: '确认替换' });
    assert.equal(await dialog.getByTestId('replace-confirm-text').innerText(), '将在 1 个段落和 1 个附件中替换 3 处：「黛玉」→「颦儿」。');
    assert.deepEqual(await serious(page), []);
    await page.screenshot({ path: shotPath('replace-confirm-light.png') });
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.screenshot({ path: shotPath('replace-confirm-dark.png') });
    await page.emulateMedia({ colorScheme: 'light' });
    await dialog.getByRole('button', { name: '替换', exact: true }).click();
    await page.getByTestId('replace-done').waitFor();
    assert.equal(await page.getByTestId('replace-done').innerText(), '已替换 3 处。');

    // The open paragraph shows its new text; the search finds nothing of the old name.
    await expectTextbox(page, '林颦儿进贾府，宝玉初见颦儿。');
    await page.locator('.ms-status', { hasText: '没有找到' }).waitFor();
    const versions = await ws.rpc('paragraphDrafts.list', { docId: seeded.docId, chapterId: seeded.chapters[0].id, paragraphId: p1.id });
    assert.deepEqual(versions.map((v) => v.content), ['林颦儿进贾府，宝玉初见颦儿。', '林黛玉进贾府，宝玉初见黛玉。']);
    const att = await ws.rpc('attachmentDrafts.list', { docId: seeded.docId, type: 'characters' });
    assert.equal(att[0].content, '颦儿：林如海之女。');
    assert.deepEqual(page.errors, []);
  });

  test('refuses while the editor holds unsaved text in a chosen place, and names it', async () => {
    const seeded = await seed('未保存');
    const page = await ws.newPage();
    await ws.openEditor(page, seeded.docId);
    const [p1] = seeded.chapters[0].paragraphs;
    await chapterRow(page, seeded.chapters[0].id).locator('.sidebar-arrow').click();
    await paragraphRow(page, p1.id).click();
    await expectTextbox(page, '林黛玉进贾府，宝玉初见黛玉。');
    await textbox(page).fill('林黛玉进贾府，还没保存。');
    await openReplace(page, '黛玉', '颦儿');
    await page.getByRole('button', { name: '替换所选' }).click();
    assert.equal(await page.locator('.ms-replace [role="alert"]').innerText(), '「段落 1」有未保存的修改，请先保存或放弃后再替换。');
    await page.screenshot({ path: shotPath('replace-refused-light.png') });
    // Unchecking that place lets the rest go ahead.
    await page.getByLabel('替换「第一回 · 段落 1」中的匹配').uncheck();
    await page.getByRole('button', { name: '替换所选' }).click();
    const dialog = page.getByRole('dialog', { name: '确认替换' });
    assert.equal(await dialog.getByTestId('replace-confirm-text').innerText(), '将在 0 个段落和 1 个附件中替换 1 处：「黛玉」→「颦儿」。');
    await dialog.getByRole('button', { name: '替换', exact: true }).click();
    await page.getByTestId('replace-done').waitFor();
    assert.equal(await textbox(page).inputValue(), '林黛玉进贾府，还没保存。');
    assert.deepEqual(page.errors, []);
  });

  test('the open paragraph takes no typing while a replace changes it, so nothing typed then undoes the replace', async () => {
    const seeded = await seed('替换时输入');
    const [p1] = seeded.chapters[0].paragraphs;
    const page = await openFirstParagraph(seeded, '林黛玉进贾府，宝玉初见黛玉。');

    // The service replaces at once; its answer reaches the page only once the writer has typed.
    let answered;
    const answer = new Promise((resolve) => (answered = resolve));
    let asked;
    const askedFor = new Promise((resolve) => (asked = resolve));
    await page.route('**/api/search.replace', async (route) => {
      const response = await route.fetch();
      asked();
      await answer;
      await route.fulfill({ response });
    });
    await openReplace(page, '黛玉', '颦儿');
    await page.getByRole('button', { name: '替换所选' }).click();
    await page.getByRole('dialog', { name: '确认替换' }).getByRole('button', { name: '替换', exact: true }).click();
    await askedFor;
    await textbox(page).click();
    await page.keyboard.press('End');
    await page.keyboard.type('还在写');
    assert.equal(await textbox(page).inputValue(), '林黛玉进贾府，宝玉初见黛玉。');
    assert.equal(await page.locator('.editor-notice[role="status"]').innerText(), '正在全文替换，这里的文字会随之更新；替换完成前不能输入。');
    await page.screenshot({ path: shotPath('replace-while-editing.png') });

    answered();
    await page.getByTestId('replace-done').waitFor();
    await expectTextbox(page, '林颦儿进贾府，宝玉初见颦儿。');
    await page.keyboard.press('End');
    await page.keyboard.type('又写了');
    await expectTextbox(page, '林颦儿进贾府，宝玉初见颦儿。又写了');
    await page.locator('.editor-foot').getByRole('button', { name: '保存', exact: true }).click();
    const where = { docId: seeded.docId, chapterId: seeded.chapters[0].id, paragraphId: p1.id };
    assert.deepEqual(await versionTexts(where, 3), ['林颦儿进贾府，宝玉初见颦儿。又写了', '林颦儿进贾府，宝玉初见颦儿。', '林黛玉进贾府，宝玉初见黛玉。']);
    assert.deepEqual(page.errors, []);
  });

  test('unsaved text whose version was replaced since is shown with both choices, and Save does not quietly win', async () => {
    const seeded = await seed('快照之后替换');
    const [p1] = seeded.chapters[0].paragraphs;
    const where = { docId: seeded.docId, chapterId: seeded.chapters[0].id, paragraphId: p1.id };
    // Typed on the first version and kept as a snapshot; then a replace made a newer version.
    await ws.rpc('snapshots.put', { docId: seeded.docId, paragraphId: p1.id, content: '林黛玉进贾府，还没保存。', baseVersionId: p1.versions[0] });
    await ws.rpc('paragraphDrafts.create', { ...where, content: '林颦儿进贾府，宝玉初见颦儿。' });

    const page = await openFirstParagraph(seeded, '林黛玉进贾府，还没保存。');
    const notice = page.locator('.editor-notice[role="alert"]');
    assert.match(await notice.innerText(), /已在别处改动/);
    await page.screenshot({ path: shotPath('replace-moved-under-unsaved.png') });
    await page.locator('.editor-foot').getByRole('button', { name: '保存', exact: true }).click();
    await page.locator('.toast', { hasText: '请先在编辑框上方选择保留哪一份' }).waitFor();
    assert.equal((await ws.rpc('paragraphDrafts.list', where)).length, 2);

    await notice.getByRole('button', { name: '保存我的文字为新版本' }).click();
    await notice.waitFor({ state: 'detached' });
    assert.deepEqual(await versionTexts(where, 3), ['林黛玉进贾府，还没保存。', '林颦儿进贾府，宝玉初见颦儿。', '林黛玉进贾府，宝玉初见黛玉。']);
    assert.deepEqual(page.errors, []);
  });

  test('Latin text: match case and whole word', async () => {
    const seeded = await seed('Latin');
    const page = await ws.newPage();
    await ws.openEditor(page, seeded.docId);
    await openReplace(page, 'holmes', 'Poirot');
    await page.getByLabel('区分大小写').check();
    await page.locator('.ms-status', { hasText: '没有找到' }).waitFor();
    await field(page).fill('Holmes');
    await page.getByLabel('全词匹配').check();
    await page.locator('.ms-hit-count').waitFor({ state: 'detached' });
    await page.locator('.ms-count').waitFor();
    await page.getByRole('button', { name: '替换所选' }).click();
    const dialog = page.getByRole('dialog', { name: '确认替换' });
    assert.match(await dialog.getByTestId('replace-confirm-text').innerText(), /替换 1 处/);
    await dialog.getByRole('button', { name: '替换', exact: true }).click();
    await page.getByTestId('replace-done').waitFor();
    const [p] = seeded.chapters[1].paragraphs;
    const versions = await ws.rpc('paragraphDrafts.list', { docId: seeded.docId, chapterId: seeded.chapters[1].id, paragraphId: p.id });
    assert.equal(versions[0].content, 'Poirot met HOLMES at Holmesworth.');
    assert.deepEqual(page.errors, []);
  });
});
