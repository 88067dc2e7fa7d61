// The client foundation in a real browser against the real service: start-up, the
// settings page and dialog, language and theme, the AI section's save, layout handles.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startService } from '../lib/service.mjs';
import { launchBrowser, collectConsoleErrors, shotPath } from '../lib/browser.mjs';

let service;
let browser;

before(async () => {
  service = await startService();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await service?.stop();
});

async function openPage(fragment = '') {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const errors = collectConsoleErrors(page);
  await page.goto(service.url + fragment);
  await page.waitForSelector('.shell-root');
  return { page, errors };
}

/** Bodies of the settings.update calls the page makes from now on. */
function recordUpdates(page) {
  const bodies = [];
  page.on('request', (req) => {
    if (req.url().endsWith('/api/settings.update')) bodies.push(JSON.parse(req.postData() ?? '{}'));
  });
  return bodies;
}

async function rpc(page, action, params = {}) {
  return page.evaluate(
    async ([a, p]) => {
      const res = await fetch(`/api/${a}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(p) });
      return res.json();
    },
    [action, params],
  );
}

describe('client foundation', () => {
  test('the application loads without console errors and the home page has no header bar', async () => {
    const { page, errors } = await openPage();
    await page.waitForTimeout(500);
    assert.equal(await page.title(), '澄墨轩');
    assert.equal(await page.getAttribute('.shell-root', 'data-variant'), 'home');
    assert.equal(await page.locator('.shell-head').count(), 0);
    assert.equal(await page.locator('body.quillora-desktop').count(), 1);
    const root = await page.evaluate(() => ({
      charset: document.characterSet,
      scheme: document.querySelector('meta[name="color-scheme"]')?.getAttribute('content'),
      viewport: document.querySelector('meta[name="viewport"]')?.getAttribute('content'),
    }));
    assert.deepEqual([root.charset, root.scheme], ['UTF-8', 'only light']);
    assert.match(root.viewport, /user-scalable=no/);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the settings page, its dialog shortcut, language and theme', async () => {
    const { page, errors } = await openPage('#/pages/settings/index');
    await page.waitForSelector('.settings-page [data-section="api"]');
    assert.equal(await page.textContent('.shell-breadcrumb'), '高级设置');
    assert.equal(await page.title(), '高级设置');
    assert.equal(await page.locator('text=选择…').count(), 0, 'no browse button without the shell');
    assert.match(await page.textContent('[data-current-dir]'), new RegExp(service.dataDir.replace(/[/\\]/g, '.')));
    await page.screenshot({ path: shotPath('settings-light.png') });

    await page.keyboard.press('Control+/');
    await page.waitForSelector('.settings-dialog');
    await page.screenshot({ path: shotPath('dialog-light.png') });
    await page.keyboard.press('Control+/');
    await page.waitForSelector('.settings-dialog', { state: 'detached' });
    await page.keyboard.press('Control+/');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.settings-dialog', { state: 'detached' });

    // The gear opens the same dialog; switch language and theme there.
    await page.click('[data-settings-button]');
    await page.click('.settings-dialog .chip:has-text("English")');
    await page.waitForSelector('.settings-dialog .dialog-title:has-text("Advanced Settings")');
    assert.equal(await page.textContent('.settings-page [data-section="api"] .settings-section-title'), 'AI Interface');
    assert.equal(await page.textContent('.shell-breadcrumb'), 'Advanced Settings');

    // The choice is stored by a request of its own; the reload below must not cut it off.
    const darkSaved = page.waitForResponse((r) => r.url().endsWith('/api/settings.update') && /dark/.test(r.request().postData() ?? ''));
    await page.click('.settings-dialog .chip:has-text("Dark")');
    const palette = await page.evaluate(() => {
      const app = document.querySelector('.app');
      const css = getComputedStyle(app);
      return { dark: app.classList.contains('dark'), bg: css.getPropertyValue('--bg').trim(), scheme: document.documentElement.style.colorScheme };
    });
    assert.deepEqual(palette, { dark: true, bg: '#1a1a1a', scheme: 'dark' });
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.shell-root')).backgroundColor), 'rgb(26, 26, 26)');
    await page.screenshot({ path: shotPath('dialog-dark.png') });
    await page.keyboard.press('Escape');
    await page.screenshot({ path: shotPath('settings-dark.png') });

    // Both choices survive a reload; leaving the page restores the brand title.
    await darkSaved;
    await page.reload();
    await page.waitForSelector('.app.dark .settings-page');
    assert.equal(await page.title(), 'Advanced Settings');
    await page.click('[data-logo]');
    await page.waitForSelector('.shell-root[data-variant="home"]');
    assert.equal(await page.title(), 'Quillora');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('saving the AI section sends apiKey only after it was typed, and never shows it back', async () => {
    const { page, errors } = await openPage('#/pages/settings/index');
    const updates = recordUpdates(page);
    const save = page.locator('[data-section="api"] .settings-actions .btn-primary');
    await page.waitForSelector('[data-section="api"] input[name="apiBaseUrl"]');
    await page.waitForTimeout(300); // settings.get has answered

    await save.click();
    await page.waitForSelector('[data-section="api"] .settings-saved');
    assert.equal(updates.length, 1);
    assert.equal('apiKey' in updates[0], false);
    assert.deepEqual(Object.keys(updates[0]).sort(), ['apiBaseUrl', 'model']);

    await page.fill('[data-section="api"] input[name="apiKey"]', 'sk-e2e-secret-123456');
    await save.click();
    await page.waitForFunction(() => document.querySelector('input[name="apiKey"]').value !== 'sk-e2e-secret-123456');
    assert.equal(updates.length, 2);
    assert.equal(updates[1].apiKey, 'sk-e2e-secret-123456');

    await page.reload();
    await page.waitForSelector('[data-section="api"] input[name="apiKey"]');
    await page.waitForTimeout(300);
    const shown = await page.inputValue('[data-section="api"] input[name="apiKey"]');
    assert.notEqual(shown, 'sk-e2e-secret-123456');
    assert.equal(shown.includes('secret'), false);
    const stored = await rpc(page, 'settings.get');
    assert.equal(stored.data.apiKeySet, true);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the sidebar and split handles drag within their bounds', async () => {
    const { page, errors } = await openPage();
    const created = await rpc(page, 'documents.create', { title: '拖动测试', templateId: 'novel' });
    assert.equal(created.success, true, JSON.stringify(created));
    await page.goto(`${service.url}#/pages/edit/index?docId=${created.data.id}`);
    await page.waitForSelector('[data-sidebar-resizer]');
    await page.waitForSelector('[data-split-handle]');

    const sidebar = page.locator('.shell-sidebar');
    const start = await sidebar.boundingBox();
    assert.equal(Math.round(start.width), 260);
    const handle = await page.locator('[data-sidebar-resizer]').boundingBox();
    const y = handle.y + 200;
    await page.mouse.move(handle.x + 2, y);
    await page.mouse.down();
    await page.mouse.move(handle.x + 62, y, { steps: 4 });
    assert.equal(Math.round((await sidebar.boundingBox()).width), 320);
    await page.mouse.move(handle.x - 600, y, { steps: 4 });
    assert.equal(Math.round((await sidebar.boundingBox()).width), 160);
    await page.mouse.move(handle.x + 900, y, { steps: 4 });
    await page.mouse.up();
    assert.equal(Math.round((await sidebar.boundingBox()).width), 480);
    assert.equal(await page.evaluate(() => localStorage.getItem('quillora-sidebar-width')), '{"data":480}');

    const row = await page.locator('.split-row').boundingBox();
    const split = await page.locator('[data-split-handle]').boundingBox();
    await page.mouse.move(split.x + 2, y);
    await page.mouse.down();
    await page.mouse.move(row.x + 5, y, { steps: 4 });
    assert.equal(await page.evaluate(() => localStorage.getItem('quillora-editor-split')), null, 'not stored while dragging');
    await page.mouse.up();
    const left = await page.locator('.split-left').boundingBox();
    assert.ok(Math.abs(left.width / row.width - 0.15) < 0.01, `left pane ${left.width} of ${row.width}`);
    assert.equal(await page.evaluate(() => localStorage.getItem('quillora-editor-split')), '{"data":"0.15"}');

    // By keyboard: Tab reaches the handles, arrow keys move them a step, Home/End to the bounds.
    const sidebarWidthIs = (px) =>
      page.waitForFunction((w) => Math.round(document.querySelector('.shell-sidebar').getBoundingClientRect().width) === w, px);
    await page.locator('[data-sidebar-resizer]').focus();
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('role')), 'separator');
    await page.keyboard.press('ArrowLeft');
    await sidebarWidthIs(464);
    await page.keyboard.press('Home');
    await sidebarWidthIs(160);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.hasAttribute('data-resizable-handle')), false);
    await page.locator('[data-split-handle]').focus();
    await page.keyboard.press('End');
    assert.equal(await page.locator('[data-split-handle]').getAttribute('aria-valuenow'), '85');
    assert.equal(await page.evaluate(() => localStorage.getItem('quillora-editor-split')), '{"data":"0.85"}');
    assert.deepEqual(errors, []);
    await page.close();
  });
});
