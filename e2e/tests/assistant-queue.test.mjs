// Many reviews at once: only a few stream, the rest wait their turn, and the writer's saves
// never wait behind them.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chapterRow, expectTextbox, paragraphRow, saveButton, seedArticle, textbox } from './workspace-helpers.mjs';
import { pageErrors, reviewButton, startAssistant } from './assistant-helpers.mjs';

let as;
before(async () => {
  as = await startAssistant();
});
after(async () => {
  await as?.close();
});

const providerStats = async () => (await fetch(as.provider.baseUrl.replace(/\/v1$/, '/fake/stats'))).json();

describe('reviews in quick succession', () => {
  test('five reviews: three stream, two wait; a save meanwhile finishes within a second', async () => {
    // Each answer streams for about 20 s.
    await as.useModel('fake-slow');
    const texts = ['一段。', '二段。', '三段。', '四段。', '五段。', '六段。'];
    const seeded = await seedArticle(as.rpc, { title: 'Queue', chapters: [{ title: 'C', paragraphs: texts.map((t) => [t]) }] });
    const chapter = seeded.chapters[0];
    const page = await as.newPage();
    await as.openEditor(page, seeded.docId);
    await chapterRow(page, chapter.id).locator('.sidebar-arrow').click();

    for (let i = 0; i < 5; ++i) {
      await paragraphRow(page, chapter.paragraphs[i].id).click();
      await expectTextbox(page, texts[i]);
      await reviewButton(page).click();
    }
    // The last review waits for a slot, and says so.
    await page.getByText('排队中…').waitFor();
    const during = await providerStats();
    assert.equal(during.active, 3, `streams running at the provider: ${JSON.stringify(during)}`);

    await paragraphRow(page, chapter.paragraphs[5].id).click();
    await expectTextbox(page, texts[5]);
    await textbox(page).fill('六段。改过。');
    const t0 = Date.now();
    await saveButton(page).click();
    await page.waitForFunction(() => document.querySelectorAll('.draft-tabs [data-draft-id]').length === 2, null, { timeout: 5000 });
    const saveMs = Date.now() - t0;
    console.log(`save while five reviews run: ${saveMs} ms`);
    assert.ok(saveMs < 1000, `the save took ${saveMs} ms`);
    const [newest] = await as.rpc('paragraphDrafts.list', { docId: seeded.docId, chapterId: chapter.id, paragraphId: chapter.paragraphs[5].id });
    assert.equal(newest.content, '六段。改过。');
    assert.ok((await providerStats()).active <= 3);

    // Stopping the waiting review removes it: back on the fifth paragraph, stop it.
    await paragraphRow(page, chapter.paragraphs[4].id).click();
    await expectTextbox(page, texts[4]);
    await page.getByText('排队中…').waitFor();
    await page.locator('.ai-send').click();
    await page.getByText('排队中…').waitFor({ state: 'detached' });
    assert.equal((await providerStats()).requests, 3, "a waiting review reached the provider");
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });
});
