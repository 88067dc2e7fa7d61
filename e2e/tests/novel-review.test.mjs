// The whole-novel review against the real service and the scripted provider: offered when the
// full text is over the budget, estimated, read chapter by chapter, and a review whose
// consistency list opens the chapters it names.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { shotPath } from '../lib/browser.mjs';
import { expectTextbox } from './workspace-helpers.mjs';
import { aiPanel, answers, pageErrors, startAssistant } from './assistant-helpers.mjs';

const CHAPTERS = 40;

// About 800 characters a chapter; chapter 3 and chapter 12 disagree about an age (the
// scripted provider reads the marks 【kind|subject|fact】 as the chapter's facts).
function chapterText(k) {
  let first = `第${k}章开篇，雨落在青石镇。`;
  if (k === 3) first += '【character|林晚|十七岁】';
  if (k === 12) first += '【character|林晚|二十岁】';
  return first + '街上的人来来往往，谁也不说话。'.repeat(50);
}

let as;
before(async () => {
  as = await startAssistant();
});
after(async () => {
  await as?.close();
});

describe('whole-novel review', () => {
  test('reads forty chapters after the estimate is confirmed, and its findings open the chapters they name', async () => {
    await as.useModel('fake-novel');
    await as.rpc('settings.update', { contextBudget: 6000 });
    let text = '';
    for (let k = 1; k <= CHAPTERS; k++) text += `第${k}章 标题${k}\n\n${chapterText(k)}\n\n`;
    const doc = await as.rpc('documents.importText', { title: '长篇', content: text, templateId: 'novel' });

    const page = await as.newPage({ width: 1400, height: 900 });
    await as.openEditor(page, doc.id);
    await page.locator('[data-testid=fulltext-entry]').click();
    const bar = aiPanel(page).locator('.novel-bar');
    await bar.getByText(/超出审阅上限 6,000 字/).waitFor();

    await bar.getByRole('button', { name: '逐章通读' }).click();
    await bar.getByText(`共 ${CHAPTERS} 章：需要发送 ${CHAPTERS + 1} 次请求`, { exact: false }).waitFor();
    await page.screenshot({ path: shotPath('novel-review-estimate-light.png') });
    const stats = async () => (await fetch(`${as.provider.baseUrl.replace('/v1', '')}/fake/stats`)).json();
    const before = (await stats()).requests;
    await page.waitForTimeout(300);
    assert.equal((await stats()).requests, before, 'nothing is sent before the confirmation');

    await bar.getByRole('button', { name: '开始通读' }).click();
    await bar.getByText('整书审阅已完成', { exact: false }).waitFor({ timeout: 60000 });
    assert.equal((await stats()).requests - before, CHAPTERS + 1);
    const answer = answers(page).last();
    await answer.getByRole('link', { name: '第12章第1段' }).waitFor();
    assert.match(await answer.innerText(), /前后一致性/);
    await page.screenshot({ path: shotPath('novel-review-done-light.png') });
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.screenshot({ path: shotPath('novel-review-done-dark.png') });
    await page.emulateMedia({ colorScheme: 'light' });

    // The finding names chapter 12: its link opens that chapter's paragraph in the editor.
    await answer.getByRole('link', { name: '第12章第1段' }).click();
    await expectTextbox(page, chapterText(12));
    await page.screenshot({ path: shotPath('novel-review-opened-light.png') });
    assert.match(await page.title(), /标题12/);
    assert.deepEqual(pageErrors(page), []);
  });
});
