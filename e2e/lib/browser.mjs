// Launches Debian's Chromium (/usr/bin/chromium) through playwright-core, headless, with a
// fresh profile directory; never downloads a browser.
//
//   import { launchBrowser, collectConsoleErrors } from '../lib/browser.mjs';
//   const browser = await launchBrowser();             // { browser, newPage(opts), close() }
//   const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
//   const errors = collectConsoleErrors(page);         // array, filled as errors happen
//   ...
//   await browser.close();                             // closes Chromium, removes the profile
//
// collectConsoleErrors records console.error lines, uncaught page errors and failed
// requests; pass { ignore: [/regex/] } to leave expected lines out.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { repoRoot } from './service.mjs';

export const CHROMIUM = '/usr/bin/chromium';

const FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export async function launchBrowser({ locale = 'zh-CN' } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'quillora-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: FLAGS,
    locale,
    viewport: { width: 1280, height: 800 },
  });
  // The persistent context opens one blank page; close it so tests own every page.
  await Promise.all(context.pages().map((p) => p.close()));
  return {
    context,
    async newPage({ viewport } = {}) {
      const page = await context.newPage();
      if (viewport) await page.setViewportSize(viewport);
      return page;
    },
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function collectConsoleErrors(page, { ignore = [] } = {}) {
  const errors = [];
  const keep = (text) => !ignore.some((re) => re.test(text));
  page.on('console', (msg) => {
    if (msg.type() === 'error' && keep(msg.text())) errors.push(`console: ${msg.text()}`);
  });
  page.on('pageerror', (err) => {
    if (keep(err.message)) errors.push(`pageerror: ${err.message}`);
  });
  // A request still running when the test reloads or leaves the page is cut off by that, not
  // by a fault: it was sent before the page's next navigation began.
  const sentAt = new WeakMap();
  let sent = 0;
  let lastNavigation = -1;
  page.on('request', (req) => {
    sentAt.set(req, ++sent);
    if (req.isNavigationRequest() && req.frame() === page.mainFrame()) lastNavigation = sent;
  });
  page.on('requestfailed', (req) => {
    const reason = req.failure()?.errorText ?? '';
    if (reason.includes('ERR_ABORTED') && (sentAt.get(req) ?? Infinity) < lastNavigation) return;
    const text = `${req.url()} ${reason}`;
    if (keep(text)) errors.push(`requestfailed: ${text}`);
  });
  return errors;
}

/** Where a screenshot named `name` is kept for people to look at after a run. */
export function shotPath(name) {
  const dir = join(repoRoot, 'build', 'test-output', 'screenshots');
  mkdirSync(dir, { recursive: true });
  return join(dir, name);
}
