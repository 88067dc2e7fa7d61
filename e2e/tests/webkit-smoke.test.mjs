// One writer's journey in WebKitGTK, the engine the Linux app shows the client in (the other
// browser tests drive Chromium): the article list, a new article from a template, an Enter
// that confirms an input-method candidate, a paragraph typed and saved, the settings dialog and
// a switch of language.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key, until } from 'selenium-webdriver';
import { serviceRpc, startService } from '../lib/service.mjs';
import { launchWebKit, webkitAvailable } from '../lib/webkit.mjs';

const WAIT = 20000;
let svc;
let wk;

before(async () => {
  svc = await startService();
  wk = await launchWebKit();
});
after(async () => {
  await wk?.close();
  await svc?.stop();
});

const rpc = (action, params) => serviceRpc(svc)(action, params);

const css = (selector) => By.css(selector);
const buttonNamed = (name) => By.xpath(`//*[(self::button or @role='button') and normalize-space(.)='${name}']`);
// The innermost element whose whole text is `text`.
const textNamed = (text) => By.xpath(`//*[normalize-space(.)='${text}'][not(*[normalize-space(.)='${text}'])]`);

async function find(locator) {
  const driver = wk.driver;
  const el = await driver.wait(until.elementLocated(locator), WAIT);
  await driver.wait(until.elementIsVisible(el), WAIT);
  return el;
}

// Errors thrown or logged from now on are kept in the page; the first load is checked by
// the absence of the error boundary instead (a script cannot be placed before the page's).
const trapErrors = () =>
  wk.driver.executeScript(`
    window.__errors = [];
    window.addEventListener('error', (e) => window.__errors.push(String(e.message)));
    window.addEventListener('unhandledrejection', (e) => window.__errors.push(String(e.reason)));
    const original = console.error;
    console.error = (...args) => { window.__errors.push(args.map(String).join(' ')); original(...args); };
  `);
const pageErrors = () => wk.driver.executeScript('return window.__errors || []');

describe('WebKitGTK', { skip: !webkitAvailable() && 'webkit2gtk-driver is not installed' }, () => {
  test('list, new article, a saved paragraph, settings and language', async () => {
    const { driver } = wk;
    // MiniBrowser reports en-US whatever the locale; start in Chinese like most writers.
    await driver.get(svc.url);
    await driver.executeScript(`localStorage.setItem('quillora-lang', JSON.stringify({ data: 'zh' }))`);
    await driver.navigate().refresh();
    await find(css('.home-card'));
    assert.equal(await driver.findElements(css('.error-boundary')).then((e) => e.length), 0);
    await trapErrors();

    // A new article from the novel template opens in the editor.
    await (await find(css('[data-testid=template-picker]'))).click();
    await (await find(css('[data-template-id=novel]'))).click();
    await (await find(css('input[name=title]'))).sendKeys('雾中的城');
    await (await find(buttonNamed('创建'))).click();
    await find(css('.sidebar'));
    const doc = (await rpc('documents.list')).find((d) => d.title === '雾中的城');
    assert.ok(doc, 'the article is stored');

    // A chapter and a paragraph, then text typed and saved as a version.
    await (await find(textNamed('+ 新建章节...'))).click();
    const chapterInput = await find(css('input[placeholder="新建章节..."]'));
    await chapterInput.sendKeys('第一章');
    // Enter that confirms an input-method candidate is no submit: WebKit marks it with the key
    // code 229, others with isComposing.
    for (const mark of ['keyCode', 'isComposing']) {
      await driver.executeScript(
        `const e = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
         Object.defineProperty(e, arguments[1], { get: () => (arguments[1] === 'keyCode' ? 229 : true) });
         arguments[0].dispatchEvent(e);`,
        chapterInput,
        mark,
      );
    }
    await new Promise((r) => setTimeout(r, 300));
    assert.equal((await rpc('chapters.list', { docId: doc.id })).length, 0, 'a composing Enter creates no chapter');
    assert.equal(await chapterInput.getAttribute('value'), '第一章');
    await chapterInput.sendKeys(Key.ENTER);
    await find(textNamed('第一章'));
    const chapter = (await rpc('chapters.list', { docId: doc.id }))[0];
    await (await find(css(`[data-chapter-id="${chapter.id}"] .sidebar-arrow`))).click();
    await (await find(textNamed('+ 新建段落...'))).click();
    await (await find(css('input[placeholder="新建段落..."]'))).sendKeys('开头', Key.ENTER);
    await (await find(textNamed('开头'))).click();
    const box = await find(css('.editor-textarea'));
    await box.sendKeys('雾从河面升起。');
    await (await find(By.xpath(`//*[contains(@class,'editor-foot')]//*[(self::button or @role='button') and normalize-space(.)='保存']`))).click();
    const [paragraph] = await rpc('paragraphs.list', { docId: doc.id, chapterId: chapter.id });
    let versions = [];
    for (let i = 0; i < 100 && versions.length === 0; i++) {
      versions = await rpc('paragraphDrafts.list', { docId: doc.id, chapterId: chapter.id, paragraphId: paragraph.id });
      if (versions.length === 0) await new Promise((r) => setTimeout(r, 100));
    }
    assert.equal(versions[0]?.content, '雾从河面升起。');

    // The settings dialog from the keyboard, then English.
    await driver.actions().keyDown(Key.CONTROL).sendKeys('/').keyUp(Key.CONTROL).perform();
    await find(css('.settings-dialog'));
    await (await find(By.xpath("//*[contains(@class,'settings-dialog')]//*[contains(@class,'chip') and normalize-space(.)='English']"))).click();
    await find(By.xpath("//*[contains(@class,'settings-dialog')]//*[contains(@class,'dialog-title')]/span[normalize-space(.)='Advanced Settings']"));
    await find(By.xpath("//*[contains(@class,'settings-section-title') and normalize-space(.)='AI Interface']"));

    assert.deepEqual(await pageErrors(), []);
  });
});
