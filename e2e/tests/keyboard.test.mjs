// A writer who uses only the keyboard: a row's menu on the article list, then a version tab's
// menu in the editor. Every step is a key press; the mouse is never used.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { seedArticle, startWorkspace } from './workspace-helpers.mjs';

let ws;
let seeded;
before(async () => {
  ws = await startWorkspace();
  seeded = await seedArticle(ws.rpc, {
    title: '键盘',
    chapters: [{ title: '第一章', paragraphs: [['一稿', '二稿', '三稿']] }],
  });
});
after(async () => {
  await ws?.close();
});

/** Presses Tab until the focused element matches `selector`; fails when it never does. */
async function tabTo(page, selector, max = 80) {
  for (let i = 0; i < max; i++) {
    await page.keyboard.press('Tab');
    if (await page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return;
  }
  throw new Error(`Tab never reached ${selector}`);
}

const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return { role: el?.getAttribute('role'), text: el?.textContent?.trim(), draft: el?.getAttribute('data-draft-id') };
  });

test('article list and version tabs by keyboard only', async () => {
  const { docId } = seeded;
  const chapter = seeded.chapters[0];
  const page = await ws.newPage();
  await page.goto(ws.svc.url);
  // The editor will open on the paragraph last shown, which has the version tabs. It is read
  // when the editor opens, so the page needs no reload (which would cut off its images).
  await page.evaluate(
    ([key, value]) => localStorage.setItem(key, JSON.stringify({ data: JSON.stringify(value) })),
    ['quillora:last-view', { [docId]: { type: 'paragraph', chapterId: chapter.id, paragraphId: chapter.paragraphs[0].id } }],
  );
  await page.goto(`${ws.svc.url}#/pages/index/index`);
  const row = page.locator(`[data-doc-id="${docId}"]`);
  await row.waitFor();

  // The row's menu: Enter opens it on its first item; the arrows wrap round both ends.
  const more = `[data-doc-id="${docId}"] button[aria-haspopup="menu"]`;
  await tabTo(page, more);
  assert.equal(await page.locator(more).getAttribute('aria-label'), '更多操作');
  await page.keyboard.press('Enter');
  await row.getByRole('menu').waitFor();
  assert.equal(await page.locator(more).getAttribute('aria-expanded'), 'true');
  assert.deepEqual(await focused(page), { role: 'menuitem', text: '重命名', draft: null });
  await page.keyboard.press('ArrowDown');
  assert.equal((await focused(page)).text, 'Markdown（.md）');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.equal((await focused(page)).text, '删除');
  await page.keyboard.press('ArrowDown');
  assert.equal((await focused(page)).text, '重命名');

  // Enter chooses "rename": the dialog takes the focus, and gives it back to the menu's
  // button when it closes.
  await page.keyboard.press('Enter');
  await page.locator('.dialog-panel').waitFor();
  assert.equal(await row.getByRole('menu').count(), 0);
  await page.keyboard.press('Control+A');
  await page.keyboard.type('键盘二');
  await page.keyboard.press('Enter');
  await row.locator('.work-title', { hasText: '键盘二' }).waitFor();
  await page.locator('.dialog-panel').waitFor({ state: 'detached' });
  assert.equal(await page.evaluate((s) => document.activeElement === document.querySelector(s), more), true);

  // The title before it opens the article.
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelectorAll('.draft-tabs [data-draft-id]').length === 3);

  // The chosen (newest) tab is the bar's stop; Right moves to the next one without choosing it.
  const tabs = await page.locator('.draft-tabs [data-draft-id]').evaluateAll((els) => els.map((e) => e.getAttribute('data-draft-id')));
  await tabTo(page, '.draft-tabs [role="tab"]');
  assert.equal((await focused(page)).draft, tabs[0]);
  await page.keyboard.press('ArrowRight');
  assert.equal((await focused(page)).draft, tabs[1]);
  assert.equal(await page.locator('.ws-tab-active').getAttribute('data-draft-id'), tabs[0]);

  // Shift+F10 opens that tab's menu on its first entry; Escape closes it, back on the tab.
  await page.keyboard.press('Shift+F10');
  await page.locator('.tab-menu').waitFor();
  assert.deepEqual(await focused(page), { role: 'menuitem', text: '关闭右侧', draft: null });
  await page.keyboard.press('ArrowDown');
  assert.equal((await focused(page)).text, '关闭其它');
  await page.keyboard.press('Escape');
  await page.locator('.tab-menu').waitFor({ state: 'detached' });
  assert.equal((await focused(page)).draft, tabs[1]);

  // Enter on the tab chooses that version.
  await page.keyboard.press('Enter');
  await page.waitForFunction((id) => document.querySelector('.ws-tab-active')?.getAttribute('data-draft-id') === id, tabs[1]);
  assert.equal(await page.locator('.editor-textarea').inputValue(), '二稿');

  // Delete stands in for the tab's close mark: it asks first, and Escape keeps the version.
  await page.keyboard.press('Delete');
  await page.locator('.dialog-panel', { hasText: '删除版本' }).waitFor();
  await page.keyboard.press('Escape');
  await page.locator('.dialog-panel').waitFor({ state: 'detached' });
  assert.equal((await focused(page)).draft, tabs[1]);
  assert.equal(await page.locator('.draft-tabs [data-draft-id]').count(), 3);
  assert.deepEqual(page.errors, []);
  await page.close();
});
