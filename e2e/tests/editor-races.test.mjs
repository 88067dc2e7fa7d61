// Editor sequences that depend on timing, against the real service, with requests held back or
// refused through the browser's request routing: a save still running when the writer leaves, a
// late full version list, a version choice failing while the writer types, versions that cannot
// be loaded, and every way out of the editor passing the unsaved question.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { shotPath } from '../lib/browser.mjs';
import {
  dialog,
  dialogButton,
  expectTextbox,
  openFirstParagraph,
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

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Holds back the requests to `action` whose body passes `which` by `ms`; the others pass at once. */
async function holdBack(page, action, ms, which = () => true) {
  let held = 0;
  await page.route(`**/api/${action}`, async (route) => {
    if (which(route.request().postDataJSON() ?? {}, held)) {
      held += 1;
      await sleep(ms);
    }
    await route.continue().catch(() => {});
  });
}

const storedTexts = async (where) => (await ws.rpc('paragraphDrafts.list', where)).map((v) => v.content);

/** Reads back until the stored texts are `expected`, or gives what they are. */
async function storedTextsBecome(where, expected) {
  let texts = [];
  for (let i = 0; i < 60; i++) {
    texts = await storedTexts(where);
    if (JSON.stringify(texts) === JSON.stringify(expected)) break;
    await sleep(100);
  }
  return texts;
}

describe('editor races', () => {
  test('"保存并切换" while a 2 s save runs: waits, stores the text typed meanwhile, then switches', async () => {
    const { page, where } = await openFirstParagraph(ws, 'SlowSave', ['一稿。']);
    await holdBack(page, 'paragraphDrafts.create', 2000, (_body, held) => held === 0);
    await textbox(page).fill('第一遍');
    await saveButton(page).click();
    await textbox(page).fill('第一遍，又加几句');
    const p2 = await page.locator('[data-paragraph-id]').nth(1).getAttribute('data-paragraph-id');
    await paragraphRow(page, p2).click();
    await dialogButton(page, '保存并切换').click();
    // The first save is still held back: nothing is left yet.
    await sleep(500);
    assert.equal(await textbox(page).inputValue(), '第一遍，又加几句');
    await expectTextbox(page, '别处。', 8000);
    assert.deepEqual(await storedTexts(where), ['第一遍，又加几句', '第一遍', '一稿。']);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("the question about paragraph B is not answered by A's save still running", async () => {
    const { page, where, p2 } = await openFirstParagraph(ws, 'TwoTargets', ['一稿。']);
    await holdBack(page, 'paragraphDrafts.create', 2000, (body) => body.paragraphId === where.paragraphId);
    await textbox(page).fill('A 的字');
    await saveButton(page).click();
    // Leave A while its save runs, dropping what was typed after it.
    await paragraphRow(page, p2.id).click();
    await dialogButton(page, '不保存').click();
    await expectTextbox(page, '别处。');
    await textbox(page).fill('B 的字');
    await paragraphRow(page, where.paragraphId).click();
    await dialogButton(page, '保存并切换').click();
    await expectTextbox(page, 'A 的字', 8000);
    const whereB = { ...where, paragraphId: p2.id };
    assert.deepEqual(await storedTextsBecome(whereB, ['B 的字', '别处。']), ['B 的字', '别处。']);
    assert.deepEqual(await storedTexts(where), ['A 的字', '一稿。']);
    await page.close();
  });

  test('"审阅" while a save runs: the text typed meanwhile is stored before the review starts', async () => {
    const { page, where } = await openFirstParagraph(ws, 'SlowReview', ['一稿。']);
    const order = [];
    page.on('request', (r) => {
      const action = r.url().split('/api/')[1];
      if (action === 'paragraphDrafts.create' || action === 'conversations.create') order.push(action);
    });
    await holdBack(page, 'paragraphDrafts.create', 2000, (_body, held) => held === 0);
    await textbox(page).fill('审前一');
    await saveButton(page).click();
    await textbox(page).fill('审前一，审前二');
    await page.locator('.editor-foot').getByRole('button', { name: '审阅', exact: true }).click();
    assert.deepEqual(await storedTextsBecome(where, ['审前一，审前二', '审前一', '一稿。']), ['审前一，审前二', '审前一', '一稿。']);
    for (let i = 0; i < 50 && !order.includes('conversations.create'); i++) await sleep(100);
    assert.deepEqual(order, ['paragraphDrafts.create', 'paragraphDrafts.create', 'conversations.create']);
    await page.close();
  });

  test('a backup restore asks about the unsaved text first, and stores it when asked to', async () => {
    const { page, where } = await openFirstParagraph(ws, 'RestoreAsks', ['一稿。']);
    await ws.rpc('backups.create');
    const order = [];
    page.on('request', (r) => {
      const action = r.url().split('/api/')[1];
      if (action === 'paragraphDrafts.create' || action === 'backups.restore') order.push(action);
    });
    await textbox(page).fill('恢复前没存的');
    await page.keyboard.press('Control+/');
    const section = page.locator('.settings-dialog [data-section="backups"]');
    await section.locator('.backup-row').first().getByRole('button', { name: '恢复' }).click();
    const question = page.locator('.backup-dialog');
    assert.match(await question.innerText(), /编辑器里还有未保存的文字/);
    await page.screenshot({ path: shotPath('backups-restore-unsaved.png') });
    await question.getByRole('button', { name: '取消' }).click();
    assert.deepEqual(order, []);

    await section.locator('.backup-row').first().getByRole('button', { name: '恢复' }).click();
    const reloaded = page.waitForEvent('load');
    await question.getByRole('button', { name: '保存并恢复', exact: true }).click();
    await reloaded;
    assert.deepEqual(order, ['paragraphDrafts.create', 'backups.restore']);
    // The backup was made before the text was typed: the restored data does not hold it.
    assert.deepEqual(await storedTexts(where), ['一稿。']);
    await page.close();
  });

  test('a full version list asked for before a save does not drop the new version', async () => {
    const versions = ['一', '二', '三', '四', '五', '六', '七'].map((n) => `第${n}稿。`);
    const { page, where } = await openFirstParagraph(ws, 'LateExpand', versions);
    await expectVersionTabs(page, 5);
    // The full list (asked without a limit) comes 1.5 s late.
    await holdBack(page, 'paragraphDrafts.list', 1500, (body) => body.limit === undefined);
    const fullList = page.waitForResponse((r) => r.url().endsWith('/api/paragraphDrafts.list') && r.request().postDataJSON().limit === undefined);
    await page.locator('.ws-tab-more').click();
    await textbox(page).fill('展开时保存的');
    await saveButton(page).click();
    await page.waitForFunction(() => document.querySelectorAll('.draft-tabs [data-draft-id]').length === 6);
    await fullList;
    await sleep(300);
    const [newest] = await ws.rpc('paragraphDrafts.list', where);
    assert.equal(newest.content, '展开时保存的');
    assert.equal(await page.locator('.ws-tab-active').getAttribute('data-draft-id'), newest.id);
    await expectTextbox(page, '展开时保存的');
    // Asked again, the whole list comes with the new version first.
    await page.unroute('**/api/paragraphDrafts.list');
    await page.locator('.ws-tab-more').click();
    await page.waitForFunction(() => document.querySelectorAll('.draft-tabs [data-draft-id]').length === 8);
    await page.close();
  });

  test('a version choice that fails while the writer types keeps the typed text', async () => {
    const { page, p1 } = await openFirstParagraph(ws, 'ChoiceFails', ['旧稿。', '新稿。']);
    await page.route('**/api/paragraphs.update', async (route) => {
      await sleep(1000);
      await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ success: false, error: '数据库忙', errCode: 500 }) });
    });
    await page.locator(`[data-draft-id="${p1.versions[0]}"]`).click();
    await expectTextbox(page, '旧稿。');
    await textbox(page).fill('旧稿。接着写');
    await sleep(1500);
    assert.equal(await textbox(page).inputValue(), '旧稿。接着写');
    assert.equal(await saveButton(page).isEnabled(), true);
    assert.equal(await page.locator('.ws-tab-active').getAttribute('data-draft-id'), p1.versions[1]);
    await page.close();
  });

  test('versions that cannot be loaded show the error and a retry, with the box shut', async () => {
    const seeded = await seedArticle(ws.rpc, { title: 'NoVersions', chapters: [{ title: '一', paragraphs: [['能读到的字。']] }] });
    const [p1] = seeded.chapters[0].paragraphs;
    const page = await ws.newPage();
    // The article arrives without the paragraph's versions, and fetching them fails.
    await page.route('**/api/documents.open', async (route) => {
      const reply = await route.fetch();
      const records = (await reply.text()).split('\n').filter(Boolean).map((line) => JSON.parse(line));
      for (const r of records) if (r.type === 'chapter') r.paragraphDrafts = {};
      await route.fulfill({ response: reply, body: records.map((r) => `${JSON.stringify(r)}\n`).join('') });
    });
    await page.route('**/api/paragraphDrafts.list', (route) =>
      route.fulfill({ contentType: 'application/json', body: JSON.stringify({ success: false, error: '读不到', errCode: 500 }) }),
    );
    await ws.openEditor(page, seeded.docId);
    await page.locator(`[data-chapter-id="${seeded.chapters[0].id}"] > .sidebar-row .sidebar-arrow`).click();
    await paragraphRow(page, p1.id).click();
    await page.locator('.editor-load-failed').waitFor();
    assert.equal(await textbox(page).isDisabled(), true);
    await page.screenshot({ path: shotPath('editor-versions-failed.png') });
    await page.unroute('**/api/paragraphDrafts.list');
    await page.locator('.editor-load-failed').getByRole('button', { name: '重试' }).click();
    await expectTextbox(page, '能读到的字。');
    assert.equal(await textbox(page).isDisabled(), false);
    assert.equal(await page.locator('.editor-load-failed').count(), 0);
    await page.close();
  });

  test('the shell menu\'s "回到首页" and the settings page\'s logo ask about unsaved text', async () => {
    const { page, where } = await openFirstParagraph(ws, 'WaysOut', ['一稿。']);
    await textbox(page).fill('没存的字');
    // The shell's menu command reaches the page as a window event.
    await page.evaluate(() => window.dispatchEvent(new Event('quillora:go-home')));
    await dialog(page).waitFor();
    await dialogButton(page, '取消').click();
    assert.equal(await textbox(page).inputValue(), '没存的字');

    // The settings page covers the editor; its logo goes home.
    await page.evaluate(() => {
      window.location.hash = '/pages/settings/index';
    });
    await page.locator('.shell-logo-btn').click();
    await dialog(page).waitFor();
    // Drawn over the settings page with the app's palette, not as bare text.
    assert.notEqual(await dialog(page).evaluate((el) => getComputedStyle(el).backgroundColor), 'rgba(0, 0, 0, 0)');
    await page.screenshot({ path: shotPath('editor-unsaved-over-settings.png') });
    await dialogButton(page, '保存并切换').click();
    await page.locator('.home-card').first().waitFor();
    assert.deepEqual(await storedTexts(where), ['没存的字', '一稿。']);
    await page.close();
  });

  test('a search hit in the paragraph being edited asks nothing', async () => {
    const { page, where } = await openFirstParagraph(ws, 'HitHere', ['林黛玉进贾府。']);
    await textbox(page).fill('林黛玉进贾府。还没存');
    await page.keyboard.press('Control+Shift+F');
    await page.locator('.ms-field input').fill('黛玉');
    await page.locator('.ms-hit').first().click();
    await page.waitForFunction(() => {
      const box = document.querySelector('.editor-textarea');
      return box && box.value.slice(box.selectionStart, box.selectionEnd) === '黛玉';
    });
    assert.equal(await dialog(page).count(), 0);
    assert.equal(await textbox(page).inputValue(), '林黛玉进贾府。还没存');
    assert.deepEqual(await storedTexts(where), ['林黛玉进贾府。']);
    await page.close();
  });
});

describe('the paragraph the article was left on, before the rest of the article', () => {
  /**
   * An article of two chapters whose second paragraph of the second chapter was left open,
   * opened while the whole article's reply (built at once) is held back by `ms`.
   */
  async function openLeftOnParagraph(title, ms) {
    const seeded = await seedArticle(ws.rpc, {
      title,
      chapters: [
        { title: '一', paragraphs: [['前文。']] },
        { title: '二', paragraphs: [['别处。'], ['一稿。', '二稿。']] },
      ],
    });
    const chapter = seeded.chapters[1];
    const paragraph = chapter.paragraphs[1];
    const page = await ws.newPage();
    await page.goto(ws.svc.url);
    await page.evaluate(
      ([key, value]) => localStorage.setItem(key, JSON.stringify({ data: JSON.stringify(value) })),
      ['quillora:last-view', { [seeded.docId]: { type: 'paragraph', chapterId: chapter.id, paragraphId: paragraph.id } }],
    );
    let release;
    const released = new Promise((r) => (release = r));
    await page.route('**/api/documents.open', async (route) => {
      const reply = await route.fetch();
      await Promise.race([sleep(ms), released]);
      await route.fulfill({ response: reply }).catch(() => {});
    });
    await page.goto(`${ws.svc.url}#/pages/edit/index?docId=${seeded.docId}`);
    await expectTextbox(page, '二稿。');
    const where = { docId: seeded.docId, chapterId: chapter.id, paragraphId: paragraph.id };
    return { page, where, paragraph, release };
  }

  test('is typed into while the sidebar fills in, in the same box with the caret where it was', async () => {
    const { page, paragraph, release } = await openLeftOnParagraph('LeftOnTyping', 5000);
    assert.equal(await page.locator('.sidebar').count(), 0, 'the article is still on its way');
    await page.locator('.sidebar-booting').waitFor();
    await expectVersionTabs(page, 2);
    await page.screenshot({ path: shotPath('editor-left-on-before-article.png') });
    await textbox(page).evaluate((el) => (window.__box = el));
    await textbox(page).click();
    await page.keyboard.press('End');
    await page.keyboard.type('接着');
    // The caret is put inside the text, where the writer goes on after the sidebar arrives.
    await textbox(page).evaluate((el) => el.setSelectionRange(2, 2));
    release();
    await page.locator('.sidebar').waitFor();
    await page.waitForFunction(() => document.querySelectorAll('.sidebar-chapter').length === 2);
    const after = await page.evaluate(() => {
      const box = document.querySelector('.editor-textarea');
      return { same: box === window.__box, focused: document.activeElement === box, caret: box.selectionStart };
    });
    assert.deepEqual(after, { same: true, focused: true, caret: 2 });
    await page.keyboard.type('又');
    await expectTextbox(page, '二稿又。接着');
    assert.equal(await saveButton(page).isEnabled(), true);
    await expectVersionTabs(page, 2);
    assert.equal(await page.locator(`[data-paragraph-id="${paragraph.id}"].sidebar-row-active`).count(), 1);
    await page.close();
  });

  test('a version saved before the article arrives stays current when an older reply comes in', async () => {
    const { page, where, release } = await openLeftOnParagraph('LeftOnSaving', 5000);
    await textbox(page).fill('三稿。');
    await saveButton(page).click();
    assert.deepEqual(await storedTextsBecome(where, ['三稿。', '二稿。', '一稿。']), ['三稿。', '二稿。', '一稿。']);
    await expectVersionTabs(page, 3);
    // The article's reply was built before the save and names the second version as current.
    release();
    await page.waitForFunction(() => document.querySelectorAll('.sidebar-chapter').length === 2);
    await sleep(300);
    const [newest] = await ws.rpc('paragraphDrafts.list', where);
    assert.equal(await page.locator('.ws-tab-active').getAttribute('data-draft-id'), newest.id);
    await expectTextbox(page, '三稿。');
    assert.equal(await saveButton(page).isEnabled(), false);
    await expectVersionTabs(page, 3);
    await page.close();
  });
});

describe('the attachment the article was left on, before the rest of the article', () => {
  /**
   * An article whose outline (two versions) was left open, opened while the whole article's
   * reply (built at once) is held back until `release()`; `cut` then sends only its outline
   * record, so the opening fails.
   */
  async function openLeftOnAttachment(title, { cut = false } = {}) {
    const seeded = await seedArticle(ws.rpc, { title, chapters: [{ title: '一', paragraphs: [['前文。']] }] });
    await ws.rpc('attachments.ensure', { docId: seeded.docId, type: 'outline' });
    for (const content of ['大纲一稿。', '大纲二稿。']) await ws.rpc('attachmentDrafts.create', { docId: seeded.docId, type: 'outline', content });
    const page = await ws.newPage();
    await page.goto(ws.svc.url);
    await page.evaluate(
      ([key, value]) => localStorage.setItem(key, JSON.stringify({ data: JSON.stringify(value) })),
      ['quillora:last-view', { [seeded.docId]: { type: 'attachment', attachmentId: 'outline' } }],
    );
    let release;
    const released = new Promise((r) => (release = r));
    await page.route('**/api/documents.open', async (route) => {
      const reply = await route.fetch();
      await Promise.race([sleep(5000), released]);
      const body = cut ? `${(await reply.text()).split('\n')[0]}\n` : undefined;
      await route.fulfill({ response: reply, body }).catch(() => {});
    });
    await page.goto(`${ws.svc.url}#/pages/edit/index?docId=${seeded.docId}`);
    await expectTextbox(page, '大纲二稿。');
    const where = { docId: seeded.docId, type: 'outline' };
    return { page, where, release };
  }
  const storedOutline = async (where) => (await ws.rpc('attachmentDrafts.list', where)).map((v) => v.content);

  const cases = [
    { name: 'the reply arrives', cut: false, after: (page) => page.waitForFunction(() => document.querySelectorAll('.sidebar-chapter').length === 1) },
    { name: 'the opening fails', cut: true, after: (page) => page.locator('.article-open-failed[role="alert"]').waitFor() },
  ];
  for (const c of cases) {
    test(`is typed into before the article, and keeps its box, caret and text when ${c.name}`, async () => {
      const { page, where, release } = await openLeftOnAttachment(`LeftOnOutline ${c.name}`, { cut: c.cut });
      assert.equal(await page.locator('.sidebar').count(), 0, 'the article is still on its way');
      await page.locator('.sidebar-booting').waitFor();
      await expectVersionTabs(page, 2);
      if (!c.cut) await page.screenshot({ path: shotPath('editor-left-on-attachment-before-article.png') });
      await textbox(page).evaluate((el) => (window.__box = el));
      await textbox(page).click();
      await page.keyboard.press('End');
      await page.keyboard.type('接着');
      await textbox(page).evaluate((el) => el.setSelectionRange(2, 2));
      release();
      await c.after(page);
      if (c.cut) await page.screenshot({ path: shotPath('editor-left-on-attachment-open-failed.png') });
      const after = await page.evaluate(() => {
        const box = document.querySelector('.editor-textarea');
        return { same: box === window.__box, focused: document.activeElement === box, caret: box.selectionStart };
      });
      assert.deepEqual(after, { same: true, focused: true, caret: 2 });
      await page.keyboard.type('又');
      await expectTextbox(page, '大纲又二稿。接着');
      await saveButton(page).click();
      const want = ['大纲又二稿。接着', '大纲二稿。', '大纲一稿。'];
      for (let i = 0; i < 60 && JSON.stringify(await storedOutline(where)) !== JSON.stringify(want); i++) await sleep(100);
      assert.deepEqual(await storedOutline(where), want);
      await expectVersionTabs(page, 3);
      assert.equal(await saveButton(page).isEnabled(), false);
      // The failed opening logs why; nothing else may go wrong.
      assert.deepEqual(page.errors.filter((e) => !(c.cut && e.includes('[boot] failed'))), []);
      await page.close();
    });
  }

  test('a version saved before the article arrives stays current when an older reply comes in', async () => {
    const { page, where, release } = await openLeftOnAttachment('LeftOnOutlineSaving');
    await textbox(page).fill('大纲三稿。');
    await saveButton(page).click();
    await expectVersionTabs(page, 3);
    // The article's reply was built before the save and names the second version as current.
    release();
    await page.waitForFunction(() => document.querySelectorAll('.sidebar-chapter').length === 1);
    await sleep(300);
    const [newest] = await ws.rpc('attachmentDrafts.list', where);
    assert.equal(newest.content, '大纲三稿。');
    assert.equal(await page.locator('.ws-tab-active').getAttribute('data-draft-id'), newest.id);
    await expectTextbox(page, '大纲三稿。');
    assert.equal(await saveButton(page).isEnabled(), false);
    assert.equal(await page.locator('[data-attachment=outline].sidebar-row-active').count(), 1);
    await page.close();
  });
});

describe('an article whose reply does not arrive whole', () => {
  // The reply's records after the first chapter are replaced: dropped (the connection broke),
  // or by the failure record the service writes when reading fails part-way.
  const cases = [
    { name: 'cut off after the first chapter', rest: [], message: '文章没有完整载入：连接在中途断开了。请重新打开这篇文章', shot: 'editor-open-cut.png' },
    {
      name: 'failing in the service after the first chapter',
      rest: [{ type: 'error', error: '读取文章时数据文件出错，文章没有完整打开。请重新打开；仍失败时请检查数据文件夹', errCode: 'STORAGE_ERROR' }],
      message: '读取文章时数据文件出错，文章没有完整打开。请重新打开；仍失败时请检查数据文件夹',
      shot: 'editor-open-failed-part-way.png',
    },
  ];
  for (const c of cases) {
    test(`${c.name}: the writer is told, and no chapter of it is shown`, async () => {
      const seeded = await seedArticle(ws.rpc, {
        title: `Cut ${c.shot}`,
        chapters: [{ title: '一', paragraphs: [['前文。']] }, { title: '二', paragraphs: [['后文。']] }],
      });
      const page = await ws.newPage();
      await page.route('**/api/documents.open', async (route) => {
        const reply = await route.fetch();
        const records = (await reply.text()).split('\n').filter(Boolean).map((line) => JSON.parse(line));
        assert.deepEqual(records.map((r) => r.type), ['outline', 'chapter', 'chapter', 'attachments', 'end']);
        const sent = [...records.slice(0, 2), ...c.rest];
        await route.fulfill({ response: reply, body: sent.map((r) => `${JSON.stringify(r)}\n`).join('') });
      });
      await page.goto(`${ws.svc.url}#/pages/edit/index?docId=${seeded.docId}`);
      const told = page.locator('.article-open-failed[role="alert"]', { hasText: c.message });
      await told.waitFor();
      assert.equal(await page.locator('.sidebar-chapter').count(), 0, 'a part of the article is not shown as if it were all of it');
      assert.equal(await page.locator('.editor-readonly').count(), 0, 'nor an empty article in its place');
      await page.screenshot({ path: shotPath(c.shot) });
      // Tried again with the reply whole, the article is all there.
      await page.unroute('**/api/documents.open');
      await told.getByRole('button', { name: '重试' }).click();
      await page.waitForFunction(() => document.querySelectorAll('.sidebar-chapter').length === 2);
      assert.equal(await page.locator('.article-open-failed').count(), 0);
      await page.close();
    });
  }
});
