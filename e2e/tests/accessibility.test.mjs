// axe-core's standard rules on the pages a writer uses, in both themes: no serious or
// critical violation. The rule engine is injected through the DevTools protocol, which the
// page's Content-Security-Policy does not govern, so the page is checked as shipped.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { seedArticle, startWorkspace } from './workspace-helpers.mjs';

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

let ws;
let docId;
before(async () => {
  ws = await startWorkspace();
  ({ docId } = await seedArticle(ws.rpc, {
    title: '无障碍',
    chapters: [{ title: '第一章', paragraphs: [['第一段。'], ['第二段。']] }],
  }));
});
after(async () => {
  await ws?.close();
});

async function audit(page) {
  await page.evaluate(axeSource);
  const results = await page.evaluate(() =>
    window.axe.run(document, { resultTypes: ['violations'] }).then((r) =>
      r.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')).slice(0, 5) })),
    ),
  );
  return results.filter((v) => v.impact === 'serious' || v.impact === 'critical');
}

async function openIn(theme, hash, ready) {
  const page = await ws.newPage();
  await page.goto(ws.svc.url);
  await page.evaluate((t) => localStorage.setItem('theme', JSON.stringify({ data: t })), theme);
  await page.goto(`${ws.svc.url}${hash}`);
  await page.reload();
  await page.waitForSelector(ready);
  return page;
}

const views = [
  ['article list', '#/pages/index/index', '.home-card', null],
  ['editor with the assistant', `#/pages/edit/index?docId=`, '.ai-panel', null],
  ['settings page', '#/pages/settings/index', '.settings-page [data-section="api"]', null],
  ['settings dialog', '#/pages/index/index', '.home-card', async (page) => {
    await page.keyboard.press('Control+/');
    await page.waitForSelector('.settings-dialog');
  }],
  ['import preview', '#/pages/index/index', '.home-card', async (page) => {
    await page.getByTestId('template-picker').click();
    await page.locator('[data-template-id=novel]').click();
    await page.locator('input[name=title]').fill('预览');
    await page.getByRole('button', { name: '粘贴导入', exact: true }).click();
    await page.locator('.import-textarea').fill('第一章 起\n\n天亮了。');
    await page.getByRole('button', { name: '确认', exact: true }).click();
    await page.waitForSelector('.import-preview .import-chapter-title');
  }],
];

describe('accessibility', () => {
  for (const theme of ['light', 'dark']) {
    for (const [name, hash, ready, open] of views) {
      test(`${name}, ${theme}`, async () => {
        const page = await openIn(theme, hash.endsWith('docId=') ? hash + docId : hash, ready);
        if (open) await open(page);
        const violations = await audit(page);
        assert.deepEqual(violations, [], JSON.stringify(violations, null, 1));
        await page.close();
      });
    }
  }
});
