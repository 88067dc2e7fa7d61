// The article editor as a writer uses it, against the real service.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  chapterRow,
  expectTextbox,
  paragraphRow,
  saveButton,
  seedArticle,
  startWorkspace,
  textbox,
  toast,
  versionTabs,
  expectVersionTabs,
} from './workspace-helpers.mjs';

/**
 * Runs `act(view)` in the page in the frame the read-only view first shows text, and gives what
 * it returns with `pending`: whether slices of the text were still to come then.
 */
function inFirstFrame(page, act) {
  return page.evaluate(
    (actSource) =>
      new Promise((done) => {
        const run = new Function('view', `return (${actSource})(view)`);
        const look = () => {
          const view = document.querySelector('.editor-readonly');
          if (!view?.querySelector('.editor-readonly-block')) return requestAnimationFrame(look);
          const pending = !!view.querySelector('.editor-readonly-rest');
          done({ pending, ...run(view) });
        };
        look();
      }),
    act.toString(),
  );
}

let ws;
before(async () => {
  ws = await startWorkspace();
});
after(async () => {
  await ws?.close();
});

describe('editor', () => {
  test('opens on the full text, then on the view last shown', async () => {
    const seeded = await seedArticle(ws.rpc, {
      title: 'Opening',
      chapters: [{ title: '第一章', paragraphs: [['晨光。'], ['午后。']] }, { title: '第二章', paragraphs: [] }],
    });
    const page = await ws.newPage();
    await ws.openEditor(page, seeded.docId);
    await page.locator('.editor-readonly').waitFor();
    assert.equal(await page.locator('.editor-readonly').innerText(), '# 第一章\n\n晨光。\n\n午后。\n\n# 第二章\n\n（空）');
    assert.match(await page.locator('[data-testid=fulltext-entry]').innerText(), /6字/);
    assert.equal(await page.title(), 'Opening - 全文');

    const [p1] = seeded.chapters[0].paragraphs;
    await chapterRow(page, seeded.chapters[0].id).locator('.sidebar-arrow').click();
    await paragraphRow(page, p1.id).click();
    await expectTextbox(page, '晨光。');
    await page.reload();
    await page.waitForSelector('.sidebar');
    await textbox(page).waitFor();
    await expectTextbox(page, '晨光。');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a long full text selects as one text, and a jump to its end shows the end', async () => {
    const line = (i) => `第${i}行，雨打在窗上，灯下的人还在写。`.repeat(8);
    const paragraphs = Array.from({ length: 30 }, (_, i) => [`${line(i)}\n${line(i + 100)}`]);
    const seeded = await seedArticle(ws.rpc, { title: 'Long', chapters: [{ title: '第一章', paragraphs }] });
    const page = await ws.newPage();
    await ws.openEditor(page, seeded.docId);
    const view = page.locator('.editor-readonly');
    await view.waitFor();
    const expected = `# 第一章\n\n${paragraphs.map(([text]) => text).join('\n\n')}`;
    assert.ok((await view.locator('.editor-readonly-block').count()) > 1, 'the text is drawn in blocks');
    // One jump to the end shows the end, although the last block was not drawn before it.
    await view.evaluate((el) => (el.scrollTop = el.scrollHeight));
    // The browser draws the blocks that came into view a few frames later.
    await page.waitForTimeout(500);
    const gap = await view.evaluate((el) =>
      Math.round(el.lastElementChild.getBoundingClientRect().bottom - el.getBoundingClientRect().bottom),
    );
    assert.ok(gap <= 0, `the text ends ${gap}px below the view`);

    // What a copy takes: the blocks not yet drawn are in the selection's text as well.
    const selected = await view.evaluate((el) => {
      getSelection().selectAllChildren(el);
      return getSelection().toString();
    });
    assert.equal(selected, expected);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a whole novel drawn in slices: a jump to the end and a copy right after opening take the whole text', async () => {
    // 100 paragraphs of 10,000 characters in lines of 250: far more than the first slices.
    const line = (p, i) => `第${p}段第${i}行，雨打在窗上。`.padEnd(250, '夜');
    const paragraphs = Array.from({ length: 100 }, (_, p) => [Array.from({ length: 40 }, (_, i) => line(p, i)).join('\n')]);
    const seeded = await seedArticle(ws.rpc, { title: 'Novel', chapters: [{ title: '第一章', paragraphs }] });
    const expected = `# 第一章\n\n${paragraphs.map(([text]) => text).join('\n\n')}`;
    const page = await ws.newPage();
    await page.goto(`${ws.svc.url}#/pages/edit/index?docId=${seeded.docId}`);
    // In the page, in the frame the text first shows: jump to the end at once.
    const atJump = await inFirstFrame(page, (view) => {
      view.scrollTop = view.scrollHeight;
      return { scrollHeight: view.scrollHeight };
    });
    assert.ok(atJump.pending, 'the jump came before the last slice (else this test shows nothing)');
    const view = page.locator('.editor-readonly');
    await page.waitForFunction(() => !document.querySelector('.editor-readonly-rest'));
    await page.waitForTimeout(300);
    // The space kept for the blocks not drawn held the end where the jump put it.
    const gap = await view.evaluate((el) =>
      Math.round(el.lastElementChild.getBoundingClientRect().bottom - el.getBoundingClientRect().bottom),
    );
    assert.ok(gap <= 0, `the text ends ${gap}px below the view`);
    assert.match(await view.evaluate((el) => el.lastElementChild.textContent), /第99段第39行/);

    // A copy while slices are still to come copies the whole text.
    await page.reload();
    const copied = await inFirstFrame(page, (view) => {
      getSelection().selectAllChildren(view);
      view.dispatchEvent(new ClipboardEvent('copy', { bubbles: true, cancelable: true }));
      return { text: getSelection().toString() };
    });
    assert.ok(copied.pending, 'the copy came before the last slice');
    assert.equal(copied.text.length, expected.length);
    assert.equal(copied.text, expected);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('creates, renames, moves and deletes chapters and paragraphs', async () => {
    const seeded = await seedArticle(ws.rpc, { title: 'Outline', chapters: [{ title: 'A', paragraphs: [] }] });
    const page = await ws.newPage();
    await ws.openEditor(page, seeded.docId);

    // A new chapter: typed, then the plus button (the input stays alive for the click).
    await page.getByText('+ 新建章节...').click();
    await page.getByPlaceholder('新建章节...').fill('B');
    await page.locator('.sidebar-chapters > .sidebar-inline button').click();
    await page.locator('.sidebar-chapter').nth(1).waitFor();
    const titles = () => page.locator('.sidebar-chapter > .sidebar-row .sidebar-row-label').allInnerTexts();
    assert.deepEqual(await titles(), ['A', 'B']);

    // Move B up through its menu.
    await page.locator('.sidebar-chapter').nth(1).getByRole('button', { name: '更多操作' }).click();
    await page.getByRole('menuitem', { name: /上移/ }).click();
    await page.waitForFunction(() => document.querySelector('.sidebar-chapter .sidebar-row-label')?.textContent === 'B');
    const stored = await ws.rpc('chapters.list', { docId: seeded.docId });
    assert.deepEqual(stored.map((c) => c.title), ['B', 'A']);

    // Rename A to A2; a rename to blanks only changes nothing.
    const chapterA = page.locator('.sidebar-chapter').nth(1);
    await chapterA.getByRole('button', { name: '更多操作' }).click();
    await page.getByRole('menuitem', { name: /改名/ }).click();
    await chapterA.locator('input').fill('A2');
    await chapterA.locator('input').press('Enter');
    await page.getByText('A2', { exact: true }).waitFor();
    await chapterA.getByRole('button', { name: '更多操作' }).click();
    await page.getByRole('menuitem', { name: /改名/ }).click();
    await chapterA.locator('input').fill('   ');
    await chapterA.locator('input').press('Enter');
    assert.deepEqual(await titles(), ['B', 'A2']);

    // Two paragraphs under A2: one named, one left unnamed.
    await chapterA.locator('.sidebar-arrow').click();
    for (const name of ['开头', '结尾']) {
      await chapterA.getByText('+ 新建段落...').click();
      await chapterA.getByPlaceholder('新建段落...').fill(name);
      await chapterA.getByPlaceholder('新建段落...').press('Enter');
      await chapterA.getByText(name, { exact: true }).waitFor();
    }
    const paragraphs = () => chapterA.locator('[data-paragraph-id] .sidebar-row-label').allInnerTexts();
    assert.deepEqual(await paragraphs(), ['开头', '结尾']);

    // Open the first paragraph, then delete it: the editor falls back to the full text.
    await chapterA.getByText('开头', { exact: true }).click();
    await textbox(page).waitFor();
    const first = chapterA.locator('[data-paragraph-id]').first();
    await first.getByRole('button', { name: '更多操作' }).click();
    await page.getByRole('menuitem', { name: /删除/ }).click();
    assert.match(await page.locator('.dialog-panel').innerText(), /确定删除「开头」吗？/);
    await page.locator('.dialog-panel').getByRole('button', { name: '删除', exact: true }).click();
    await page.locator('.editor-readonly').waitFor();
    assert.deepEqual(await paragraphs(), ['结尾']);
    assert.equal(await page.title(), 'Outline - 全文');

    // Delete chapter B.
    await page.locator('.sidebar-chapter').first().getByRole('button', { name: '更多操作' }).click();
    await page.getByRole('menuitem', { name: /删除/ }).click();
    assert.match(await page.locator('.dialog-panel').innerText(), /确定删除章节「B」及其所有段落吗？/);
    await page.locator('.dialog-panel').getByRole('button', { name: '删除', exact: true }).click();
    await page.waitForFunction(() => document.querySelectorAll('.sidebar-chapter').length === 1);
    assert.deepEqual((await ws.rpc('chapters.list', { docId: seeded.docId })).map((c) => c.title), ['A2']);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('unsaved text survives a reload before the snapshot timer, and saving makes a new version', async () => {
    const seeded = await seedArticle(ws.rpc, { title: 'Snap', chapters: [{ title: 'C', paragraphs: [['旧文。']] }] });
    const [p] = seeded.chapters[0].paragraphs;
    const page = await ws.newPage();
    await ws.openEditor(page, seeded.docId);
    await chapterRow(page, seeded.chapters[0].id).locator('.sidebar-arrow').click();
    await paragraphRow(page, p.id).click();
    await textbox(page).fill('旧文。新写的一句');
    // Reload at once: the page-hide flush writes the snapshot.
    page.once('dialog', (d) => d.accept());
    await page.reload();
    await page.waitForSelector('.sidebar');
    await textbox(page).waitFor();
    await expectTextbox(page, '旧文。新写的一句');
    assert.equal(await toast(page).innerText(), '已恢复未保存的草稿，请记得保存');
    assert.equal(await saveButton(page).getAttribute('aria-disabled'), null);

    await saveButton(page).click();
    await page.waitForFunction(() => document.querySelectorAll('.draft-tabs [data-draft-id]').length === 2);
    assert.equal(await saveButton(page).getAttribute('aria-disabled'), 'true');
    const active = page.locator('.ws-tab-active');
    assert.equal(await active.getAttribute('data-draft-id'), (await versionTabs(page).first().getAttribute('data-draft-id')));
    const versions = await ws.rpc('paragraphDrafts.list', { docId: seeded.docId, chapterId: seeded.chapters[0].id, paragraphId: p.id });
    assert.equal(versions[0].content, '旧文。新写的一句');

    // Saved: a reload shows the version without a notice.
    await page.reload();
    await page.waitForSelector('.sidebar');
    await textbox(page).waitFor();
    await expectTextbox(page, '旧文。新写的一句');
    assert.equal(await toast(page).count(), 0);
    // The snapshot sent on leaving is a request that outlives its page, which the old page
    // sees as cut off; the text offered after the reload shows that it arrived.
    assert.deepEqual(page.errors.filter((e) => !/api\/snapshots\.put net::ERR_ABORTED/.test(e)), []);
    await page.close();
  });

  test('switches, expands and deletes versions, also through the tab menu', async () => {
    const texts = ['v1', 'v2', 'v3', 'v4', 'v5', 'v6', 'v7'];
    const seeded = await seedArticle(ws.rpc, { title: 'Versions', chapters: [{ title: 'C', paragraphs: [texts] }] });
    const chapterId = seeded.chapters[0].id;
    const [p] = seeded.chapters[0].paragraphs;
    const page = await ws.newPage();
    await ws.openEditor(page, seeded.docId);
    await chapterRow(page, chapterId).locator('.sidebar-arrow').click();
    await paragraphRow(page, p.id).click();
    await textbox(page).waitFor();
    await expectTextbox(page, 'v7');
    await expectVersionTabs(page, 5);
    await page.locator('.ws-tab-more').click();
    await page.waitForFunction(() => document.querySelectorAll('.draft-tabs [data-draft-id]').length === 7);
    assert.equal(await page.locator('.ws-tab-more').count(), 0);

    // Choose the oldest version: it becomes current on the service too.
    await versionTabs(page).nth(6).click();
    await expectTextbox(page, 'v1');
    // The tab turns active once the service has accepted the choice.
    await page.waitForFunction(
      (id) => document.querySelector('.ws-tab-active')?.getAttribute('data-draft-id') === id,
      p.versions[0],
    );
    const paragraphs = await ws.rpc('paragraphs.list', { docId: seeded.docId, chapterId });
    assert.equal(paragraphs[0].currentDraftId, p.versions[0]);

    // Delete the current (oldest) version with its close icon: the newest held one takes over.
    await versionTabs(page).nth(6).locator('.ws-tab-close').click();
    await page.locator('.dialog-panel').getByRole('button', { name: '删除', exact: true }).click();
    await page.waitForFunction(() => document.querySelectorAll('.draft-tabs [data-draft-id]').length === 6);
    await expectTextbox(page, 'v7');

    // Right-click the third tab: close the ones to its right (3 of them).
    await versionTabs(page).nth(2).click({ button: 'right' });
    await page.locator('.tab-menu').getByText('关闭右侧').click();
    assert.match(await page.locator('.dialog-panel').innerText(), /确定关闭右侧的 3 个版本？/);
    await page.locator('.dialog-panel').getByRole('button', { name: '确认' }).click();
    await page.waitForFunction(() => document.querySelectorAll('.draft-tabs [data-draft-id]').length === 3);

    // The last tab's menu offers only "close others".
    await versionTabs(page).nth(2).click({ button: 'right' });
    assert.equal(await page.locator('.tab-menu-item').first().getAttribute('aria-disabled'), 'true');
    await page.locator('.tab-menu').getByText('关闭其它').click();
    await page.locator('.dialog-panel').getByRole('button', { name: '确认' }).click();
    await page.waitForFunction(() => document.querySelectorAll('.draft-tabs [data-draft-id]').length === 1);
    const left = await ws.rpc('paragraphDrafts.list', { docId: seeded.docId, chapterId, paragraphId: p.id });
    assert.deepEqual(left.map((v) => v.content), ['v5']);
    await expectTextbox(page, 'v5');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('edits and saves an attachment', async () => {
    const seeded = await seedArticle(ws.rpc, { title: 'Notes', chapters: [] });
    const page = await ws.newPage();
    await ws.openEditor(page, seeded.docId);
    await page.locator('[data-attachment=outline]').click();
    await textbox(page).waitFor();
    assert.equal(await textbox(page).getAttribute('placeholder'), '编写大纲...');
    assert.equal(await textbox(page).getAttribute('maxlength'), '200000');
    assert.equal(await page.locator('.draft-tabs-empty').innerText(), '暂无历史版本');
    await textbox(page).fill('主角离家。\n遇见师父。');
    await saveButton(page).click();
    await versionTabs(page).first().waitFor();
    assert.match(await page.locator('[data-attachment=outline]').innerText(), /10字/);
    const versions = await ws.rpc('attachmentDrafts.list', { docId: seeded.docId, type: 'outline' });
    assert.equal(versions[0].content, '主角离家。\n遇见师父。');
    assert.equal(await page.title(), 'Notes - 大纲');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the unsaved-changes dialog: cancel, discard and save & switch', async () => {
    const seeded = await seedArticle(ws.rpc, {
      title: 'Guard',
      chapters: [{ title: 'C', paragraphs: [['一'], ['二']] }],
    });
    const chapterId = seeded.chapters[0].id;
    const [p1, p2] = seeded.chapters[0].paragraphs;
    const page = await ws.newPage();
    await ws.openEditor(page, seeded.docId);
    await chapterRow(page, chapterId).locator('.sidebar-arrow').click();
    await paragraphRow(page, p1.id).click();
    await textbox(page).fill('一改');

    const dialog = page.locator('.dialog-panel');
    // Cancel: nothing happens.
    await paragraphRow(page, p2.id).click();
    assert.match(await dialog.innerText(), /当前内容尚未保存，是否保存后再切换？/);
    await dialog.getByRole('button', { name: '取消' }).click();
    await expectTextbox(page, '一改');

    // Discard: switches without saving, and the typed text is gone for good.
    await paragraphRow(page, p2.id).click();
    await dialog.getByRole('button', { name: '不保存' }).click();
    await expectTextbox(page, '二');
    await paragraphRow(page, p1.id).click();
    await expectTextbox(page, '一');

    // Save & switch: a new version, then the switch.
    await textbox(page).fill('一改');
    await paragraphRow(page, p2.id).click();
    await dialog.getByRole('button', { name: '保存并切换' }).click();
    await page.waitForFunction(() => !document.querySelector('.dialog-panel'));
    await expectTextbox(page, '二');
    const versions = await ws.rpc('paragraphDrafts.list', { docId: seeded.docId, chapterId, paragraphId: p1.id });
    assert.deepEqual(versions.map((v) => v.content), ['一改', '一']);

    // Going home with unsaved text asks too.
    await textbox(page).fill('二改');
    await page.locator('.sidebar-brand').click();
    await dialog.getByRole('button', { name: '不保存' }).click();
    await page.locator('.home-card').first().waitFor();
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the review button saves unsaved text before handing the review over', async () => {
    const seeded = await seedArticle(ws.rpc, { title: 'Review', chapters: [{ title: 'C', paragraphs: [['原文']] }] });
    const chapterId = seeded.chapters[0].id;
    const [p] = seeded.chapters[0].paragraphs;
    const page = await ws.newPage();
    await ws.openEditor(page, seeded.docId);
    await chapterRow(page, chapterId).locator('.sidebar-arrow').click();
    await paragraphRow(page, p.id).click();
    await textbox(page).fill('原文，改过');
    // The hand-over flag may be up for only a moment (the panel lowers it once the request is
    // queued), too short for polling to see: an observer notes that it was raised.
    await page.evaluate(() => {
      const region = document.querySelector('.ai-region');
      new MutationObserver(() => {
        if (region.hasAttribute('data-auto-review')) window.__reviewHandedOver = true;
      }).observe(region, { attributes: true, attributeFilter: ['data-auto-review'] });
    });
    await page.getByRole('button', { name: '审阅' }).click();
    await page.waitForFunction(() => window.__reviewHandedOver === true);
    const versions = await ws.rpc('paragraphDrafts.list', { docId: seeded.docId, chapterId, paragraphId: p.id });
    assert.equal(versions[0].content, '原文，改过');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
