// The writing progress of an article: figures from the versions saved today, the daily goal,
// both themes and languages, the chart library loaded only with the view, and axe.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { shotPath } from '../lib/browser.mjs';
import { seedArticle, startWorkspace } from './workspace-helpers.mjs';

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

let ws;
let docId;
before(async () => {
  ws = await startWorkspace();
  // Chapter one: 5 characters, then 8 (+3); chapter two: 3, of which the blanks do not count.
  ({ docId } = await seedArticle(ws.rpc, {
    title: '进度',
    chapters: [
      { title: '第一章 雨夜', paragraphs: [['一二三四五', '一二三四五六七八']] },
      { title: '第二章 晴', paragraphs: [['　　甲乙 丙\n']] },
    ],
  }));
});
after(async () => {
  await ws?.close();
});

async function openIn(theme, lang) {
  // The service keeps the writer's language and theme; the page's storage only caches them.
  await ws.rpc('settings.update', { ui: { language: lang, theme } });
  const page = await ws.newPage({ width: 1280, height: 900 });
  await page.goto(ws.svc.url);
  await page.evaluate(
    ([t, l]) => {
      localStorage.setItem('theme', JSON.stringify({ data: t }));
      localStorage.setItem('quillora-lang', JSON.stringify({ data: l }));
    },
    [theme, lang],
  );
  await ws.openEditor(page, docId);
  // The editor is usable before the article's last requests end; a reload would abort them.
  await page.waitForLoadState('networkidle');
  await page.reload();
  await page.waitForSelector('.sidebar');
  return page;
}

const progressButton = (page, name) => page.getByRole('button', { name, exact: true });

async function serious(page) {
  await page.evaluate(axeSource);
  const found = await page.evaluate(() =>
    window.axe.run(document, { resultTypes: ['violations'] }).then((r) =>
      r.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')).slice(0, 5) })),
    ),
  );
  return found.filter((v) => v.impact === 'serious' || v.impact === 'critical');
}

describe('writing progress', () => {
  test('shows today, the goal, the streak, the total and each chapter, loading the charts only when opened', async () => {
    const page = await openIn('light', 'zh');
    const scripts = [];
    page.on('request', (req) => {
      if (req.resourceType() === 'script') scripts.push(req.url());
    });
    await page.waitForTimeout(300);
    assert.equal(scripts.filter((u) => /ProgressView/.test(u)).length, 0, 'the view is not loaded before it is opened');

    // Keyboard: the button in the sidebar head opens the view, Escape closes it.
    await progressButton(page, '写作进度').focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: '写作进度' });
    await dialog.locator('[data-testid="pv-today"]').waitFor();
    assert.ok(scripts.some((u) => /ProgressView/.test(u)), 'the view and its charts load on opening');
    assert.equal(await dialog.locator('canvas').count(), 3);

    assert.equal(await dialog.getByTestId('pv-today').innerText(), '+11');
    assert.equal(await dialog.getByTestId('pv-streak').innerText(), '1 天');
    assert.equal(await dialog.getByTestId('pv-total').innerText(), '11');
    // The chapter table is the chart's text form.
    const chapterRows = dialog.locator('figure').nth(2).locator('tbody tr');
    const cells = (rows) => rows.evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
    assert.deepEqual(await cells(chapterRows), [['第一章 雨夜', '8'], ['第二章 晴', '3']]);
    const dayRows = dialog.locator('figure').nth(0).locator('tbody tr');
    assert.equal(await dayRows.count(), 30);
    assert.deepEqual((await cells(dayRows)).at(-1)[1], '+11');
    assert.match(await dialog.locator('.pv-summary').first().innerText(), /近 30 天净增 \+11 字/);

    // The goal is kept with the article.
    await dialog.getByLabel('每日目标（字）').fill('20');
    await dialog.getByRole('button', { name: '保存目标' }).click();
    await dialog.getByTestId('pv-goal-note').waitFor();
    assert.equal(await dialog.getByTestId('pv-goal-note').innerText(), '11 / 20 字');
    assert.equal((await ws.rpc('stats.writing', { docId })).dailyGoal, 20);
    await dialog.getByLabel('每日目标（字）').fill('很多');
    await dialog.getByRole('button', { name: '保存目标' }).click();
    await dialog.getByRole('alert').waitFor();

    assert.deepEqual(await serious(page), []);
    await dialog.locator('summary').first().click();
    assert.deepEqual(await serious(page), []);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(page.errors, []);
  });

  for (const [theme, lang, name, today] of [
    ['light', 'zh', '写作进度', '+11'],
    ['dark', 'zh', '写作进度', '+11'],
    ['light', 'en', 'Writing progress', '+11'],
    ['dark', 'en', 'Writing progress', '+11'],
  ]) {
    test(`${theme} theme in ${lang}`, async () => {
      const page = await openIn(theme, lang);
      await progressButton(page, name).click();
      const dialog = page.getByRole('dialog', { name });
      await dialog.getByTestId('pv-today').waitFor();
      assert.equal(await dialog.getByTestId('pv-today').innerText(), today);
      if (lang === 'en') assert.equal(await dialog.getByTestId('pv-streak').innerText(), '1 day');
      assert.deepEqual(await serious(page), []);
      await page.screenshot({ path: shotPath(`progress-${theme}-${lang}.png`) });
      await dialog.locator('figure').nth(2).scrollIntoViewIfNeeded();
      await page.screenshot({ path: shotPath(`progress-${theme}-${lang}-chapters.png`) });
      assert.deepEqual(page.errors, []);
    });
  }
});
