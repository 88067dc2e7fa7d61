// Free questions, regenerating, stopping, failures and closing tabs in the assistant panel,
// against the real service and the scripted provider.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { seedArticle } from './workspace-helpers.mjs';
import {
  answers,
  convTabs,
  input,
  pageErrors,
  reviewButton,
  sendButton,
  startAssistant,
  startScriptedProvider,
} from './assistant-helpers.mjs';

let as;
before(async () => {
  as = await startAssistant();
});
after(async () => {
  await as?.close();
});

const plainAnswer = 'Hello, 你好，世界。The end.';

/** A fresh article opened on its full text. */
async function openArticle(title) {
  const seeded = await seedArticle(as.rpc, { title, chapters: [{ title: '第一章', paragraphs: [['雨落在窗上。']] }] });
  const page = await as.newPage();
  await as.openEditor(page, seeded.docId);
  await page.locator('.editor-readonly').waitFor();
  return { page, docId: seeded.docId };
}

async function ask(page, question) {
  await input(page).fill(question);
  await input(page).press('Enter');
}

const providerStats = async () => (await fetch(as.provider.baseUrl.replace('/v1', '/fake/stats'))).json();

/** Waits until the service has stored some answer text for the newest turn of the conversation. */
async function waitForStoredText(docId, convId, pattern) {
  for (let i = 0; i < 100; i++) {
    const turns = await as.rpc('turns.list', { docId, convId });
    const text = turns.at(-1)?.answers.at(-1)?.content ?? '';
    if (pattern.test(text)) return text;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no stored answer text matching ${pattern}`);
}

async function waitForIdleProvider() {
  for (let i = 0; i < 100; i++) {
    if ((await providerStats()).active === 0) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('the provider is still streaming');
}

describe('assistant chat', () => {
  test('a free question opens a conversation, Shift+Enter breaks the line, Enter sends', async () => {
    await as.useModel('fake-plain');
    const { page } = await openArticle('Question');
    assert.equal(await input(page).getAttribute('placeholder'), '向 AI 提问...');
    assert.equal(await page.locator('.ai-empty').innerText(), 'AI 助手');

    await input(page).fill('第一行');
    await input(page).press('Shift+Enter');
    await input(page).pressSequentially('第二行');
    assert.equal(await input(page).inputValue(), '第一行\n第二行');
    await input(page).press('Enter');
    await answers(page).first().waitFor();

    assert.equal(await input(page).inputValue(), '');
    assert.equal(await convTabs(page).count(), 1);
    assert.equal(await page.locator('.ai-user-bubble').innerText(), '第一行\n第二行');
    assert.equal(await answers(page).first().locator('.md-content').innerText(), plainAnswer);
    const last = await (await fetch(as.provider.baseUrl.replace('/v1', '/fake/last-request'))).json();
    assert.deepEqual(last.body.messages.at(-1), { role: 'user', content: '第一行\n第二行' });

    // A blank question sends nothing.
    await input(page).fill('   ');
    await input(page).press('Enter');
    await sendButton(page).click();
    assert.equal(await page.locator('.ai-turn').count(), 1);
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });

  test('regenerating adds an answer; "<" and ">" move between answers', async () => {
    await as.useModel('fake-plain');
    const { page, docId } = await openArticle('Regenerate');
    await ask(page, '怎么改？');
    await answers(page).first().waitFor();
    assert.equal(await page.locator('.ai-nav').count(), 0);

    await as.useModel('fake-reasoning-field');
    await page.locator('.ai-send[aria-label=发送]').waitFor();
    await page.locator('.ai-retry').click();
    await answers(page).locator('.ai-nav-pos', { hasText: '2/2' }).waitFor();
    // The new answer is shown while it streams (and "2/2" may appear before the stream has
    // even started), so wait for its whole text, then for the stream to end.
    await answers(page).locator('.md-content', { hasText: /^Answer\.$/ }).waitFor();
    await page.locator('.ai-send[aria-label=发送]').waitFor();
    const shown = () => answers(page).locator('.md-content').innerText();
    assert.equal(await shown(), 'Answer.');

    await page.getByRole('button', { name: '上一个回答' }).click();
    await answers(page).locator('.ai-nav-pos', { hasText: '1/2' }).waitFor();
    assert.equal(await shown(), plainAnswer);
    await page.getByRole('button', { name: '下一个回答' }).click();
    await answers(page).locator('.ai-nav-pos', { hasText: '2/2' }).waitFor();
    assert.equal(await shown(), 'Answer.');

    const [conv] = await as.rpc('conversations.list', { docId, parentId: docId, type: 'casual' });
    const [turn] = await as.rpc('turns.list', { docId, convId: conv.id });
    assert.equal(turn.answers.length, 2);
    assert.equal(turn.currentAnswerIndex, 1);
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });

  test('stop ends the stream without an error and keeps what arrived', async () => {
    await as.useModel('fake-slow');
    const { page, docId } = await openArticle('Stop');
    await ask(page, '慢慢说');
    await page.locator('.ai-send[aria-label=停止回答]').waitFor();
    assert.equal(await input(page).isDisabled(), true);
    const [conv] = await as.rpc('conversations.list', { docId, parentId: docId, type: 'casual' });
    await waitForStoredText(docId, conv.id, /tick 2 /);

    await sendButton(page).click();
    await page.locator('.ai-send[aria-label=发送]').waitFor();
    assert.equal(await input(page).isDisabled(), false);
    await answers(page).first().waitFor();
    await waitForIdleProvider();
    assert.equal(await page.locator('.ai-error').count(), 0);

    await page.reload();
    const kept = await answers(page).first().locator('.md-content').innerText({ timeout: 10000 });
    assert.match(kept, /^tick 0 tick 1 tick 2 /);
    assert.doesNotMatch(kept, /tick 999/);
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });

  test('a provider failure shows the error box with the provider\'s message', async () => {
    await as.useModel('fake-error-429');
    const { page } = await openArticle('Failure');
    await ask(page, '在吗？');
    const box = page.locator('.ai-error');
    await box.waitFor();
    assert.equal(await box.locator('.ai-error-title').innerText(), '请求失败');
    assert.match(await box.locator('.ai-error-text').innerText(), /HTTP 429.*Rate limit reached/);
    await box.getByRole('button', { name: '关闭' }).click();
    assert.equal(await box.count(), 0);
    // The question stays, and can be asked again.
    assert.equal(await page.locator('.ai-user-bubble').innerText(), '在吗？');
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });

  test('closing a streaming tab stops its request and shows the first remaining one', async () => {
    await as.useModel('fake-plain');
    const { page, docId } = await openArticle('Close');
    await ask(page, '第一个会话');
    await answers(page).first().waitFor();

    await as.useModel('fake-slow');
    await reviewButton(page).click();
    await page.waitForFunction(() => document.querySelectorAll('.ai-tabs [data-conv-id]').length === 2);
    const streamingId = await convTabs(page).first().getAttribute('data-conv-id');
    await waitForStoredText(docId, streamingId, /tick 1 /);

    await convTabs(page).first().locator('.ws-tab-close').click();
    await page.waitForFunction(() => document.querySelectorAll('.ai-tabs [data-conv-id]').length === 1);
    await page.locator('.ai-user-bubble', { hasText: '第一个会话' }).waitFor();
    assert.equal(await convTabs(page).first().getAttribute('aria-selected'), 'true');
    await waitForIdleProvider();
    assert.equal(await page.locator('.ai-error').count(), 0);
    const left = await as.rpc('conversations.list', { docId, parentId: docId, type: 'casual' });
    assert.equal(left.length, 1);
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });

  test('markup in an answer stays inert: a tag is text, a javascript: link goes nowhere', async () => {
    const markup = await startScriptedProvider(['Intro **bold**\n\n', '<img src=x onerror=alert(1)> and ', '[点我](javascript:alert(1))']);
    after(() => markup.stop());
    await as.useModel('markup', markup.baseUrl);
    const { page } = await openArticle('Markup');
    let dialogs = 0;
    page.on('dialog', (d) => {
      dialogs++;
      void d.dismiss();
    });
    await ask(page, '写点标记');
    const answer = answers(page).first();
    await answer.waitFor();
    const md = answer.locator('.md-content');
    assert.equal(await md.locator('strong').innerText(), 'bold');
    assert.equal(await md.locator('img').count(), 0);
    assert.match(await md.innerText(), /<img src=x onerror=alert\(1\)> and 点我/);
    // A link whose address is not one the shell opens is only text.
    assert.equal(await md.locator('a').count(), 0);
    await md.getByText('点我').click();
    await page.waitForTimeout(200);
    assert.equal(dialogs, 0);
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });

  test('a link in an answer leaves the window on the app and a remote image is never fetched', async () => {
    const leaky = await startScriptedProvider([
      '读读[这篇](https://elsewhere.example/article)。\n\n',
      '![封面](https://images.example/pixel.png?leak=%E9%9B%A8)',
    ]);
    after(() => leaky.stop());
    await as.useModel('leaky', leaky.baseUrl);
    const { page } = await openArticle('Links');
    const remoteHits = [];
    await page.context().route(/https:\/\/(elsewhere|images)\.example\//, (route) => {
      remoteHits.push(route.request().url());
      return route.fulfill({ status: 200, contentType: 'text/plain', body: 'elsewhere' });
    });
    const appUrl = page.url();
    const csp = (await page.request.get(new URL('/', appUrl).href)).headers()['content-security-policy'] ?? '';
    assert.match(csp, /default-src 'self'/);
    assert.match(csp, /connect-src 'self'/);

    await ask(page, '给我一个链接');
    const md = answers(page).first().locator('.md-content');
    await md.waitFor();
    await md.getByText('封面').waitFor();
    assert.equal(await md.locator('img').count(), 0);
    assert.equal(await md.locator('a', { hasText: 'images.example' }).count(), 1);
    assert.deepEqual(remoteHits.filter((u) => u.includes('images.example')), []);

    // Without the shell the link opens a new tab; the app's own window never moves.
    const popup = page.context().waitForEvent('page');
    await md.locator('a', { hasText: '这篇' }).click();
    await (await popup).close();
    assert.equal(page.url(), appUrl);
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });
});
