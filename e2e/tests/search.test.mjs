// Searching the manuscript from the outline and opening a hit, against the real service.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { shotPath } from '../lib/browser.mjs';
import { expectTextbox, seedArticle, startWorkspace } from './workspace-helpers.mjs';

let ws;
before(async () => {
  ws = await startWorkspace();
});
after(async () => {
  await ws?.close();
});

const field = (page) => page.locator('.ms-field input');
const groups = (page) => page.locator('.ms-group');

/** The text box's selected text once it has one. */
async function selectedText(page) {
  await page.waitForFunction(() => {
    const box = document.querySelector('.editor-textarea');
    return box && document.activeElement === box && box.selectionEnd > box.selectionStart;
  });
  return page.evaluate(() => {
    const box = document.querySelector('.editor-textarea');
    return box.value.slice(box.selectionStart, box.selectionEnd);
  });
}

describe('manuscript search', () => {
  test('lists hits by chapter and opens the chosen one with the match marked', async () => {
    const filler = '园中花木繁盛，'.repeat(400);
    const target = `${filler}忽见黛玉独立花阴之下。`;
    const seeded = await seedArticle(ws.rpc, {
      title: '红楼梦',
      chapters: [
        { title: '第一回 甄士隐', paragraphs: [['林黛玉进贾府。'], ['贾母笑道：凤辣子来了。']] },
        { title: '第二回 葬花', paragraphs: [[target], ['Lin DAIYU buries the flowers.']] },
      ],
    });
    await ws.rpc('attachments.ensure', { docId: seeded.docId, type: 'characters' });
    await ws.rpc('attachmentDrafts.create', { docId: seeded.docId, type: 'characters', content: '林黛玉：潇湘妃子，多愁善感。' });

    const page = await ws.newPage();
    await ws.openEditor(page, seeded.docId);
    await page.locator('.editor-readonly').waitFor();
    await page.keyboard.press('Control+Shift+F');
    await page.waitForFunction(() => document.activeElement?.matches('.ms-field input'));

    await field(page).fill('黛玉');
    await page.locator('.ms-count').waitFor();
    assert.equal(await page.locator('.ms-count').innerText(), '3 个段落或附件');
    assert.deepEqual(await groups(page).locator('.ms-group-title').allInnerTexts(), ['附件', '第一回 甄士隐', '第二回 葬花']);
    assert.deepEqual(await groups(page).nth(2).locator('mark').allInnerTexts(), ['黛玉']);
    assert.equal(await page.locator('.sidebar-body').isVisible(), false);
    await page.screenshot({ path: shotPath('search-light.png') });
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.screenshot({ path: shotPath('search-dark.png') });
    await page.emulateMedia({ colorScheme: 'light' });

    // The long paragraph opens with its match selected, far down in the text.
    await groups(page).nth(2).locator('.ms-hit').first().click();
    await expectTextbox(page, target);
    assert.equal(await selectedText(page), '黛玉');
    const box = await page.evaluate(() => {
      const el = document.querySelector('.editor-textarea');
      return { start: el.selectionStart, scrolled: el.scrollTop > 0 };
    });
    assert.deepEqual(box, { start: target.indexOf('黛玉'), scrolled: true });
    await page.screenshot({ path: shotPath('search-opened-light.png') });

    // Latin letters match whatever their case; the attachment opens in its own view.
    await field(page).fill('daiyu');
    await page.locator('.ms-hit mark', { hasText: 'DAIYU' }).click();
    await expectTextbox(page, 'Lin DAIYU buries the flowers.');
    assert.equal(await selectedText(page), 'DAIYU');
    await field(page).fill('潇湘');
    await page.locator('.ms-hit mark', { hasText: '潇湘' }).click();
    await expectTextbox(page, '林黛玉：潇湘妃子，多愁善感。');
    assert.equal(await selectedText(page), '潇湘');

    // Nothing found is said so; Escape gives the outline back.
    await field(page).fill('"NEAR(x*');
    await page.locator('.ms-status', { hasText: '没有找到' }).waitFor();
    await field(page).press('Escape');
    await page.locator('.sidebar-body').waitFor({ state: 'visible' });
    assert.equal(await field(page).inputValue(), '');
    assert.deepEqual(page.errors, []);
  });
});
