// Comparing two versions of a paragraph and restoring the older one, against the real service.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { shotPath } from '../lib/browser.mjs';
import { expectTextbox, paragraphRow, chapterRow, seedArticle, startWorkspace, versionTabs, expectVersionTabs } from './workspace-helpers.mjs';

let ws;
before(async () => {
  ws = await startWorkspace();
});
after(async () => {
  await ws?.close();
});

async function openParagraph(page, seeded) {
  await ws.openEditor(page, seeded.docId);
  const chapter = seeded.chapters[0];
  await chapterRow(page, chapter.id).locator('.sidebar-arrow').click();
  await paragraphRow(page, chapter.paragraphs[0].id).click();
}

const dialog = (page) => page.locator('.compare-dialog');
const texts = (locator) => locator.evaluateAll((els) => els.map((e) => e.textContent));

describe('compare versions', () => {
  test('compares an old version with the current one and restores it as one new version', async () => {
    const older = '宝玉初见黛玉，心下想道：这个妹妹我曾见过的。';
    const newer = '宝玉再见黛玉，心下想道：这个妹妹我分明见过的！';
    const seeded = await seedArticle(ws.rpc, {
      title: '比较',
      chapters: [{ title: '第三回', paragraphs: [[older, newer]] }],
    });
    const { id: paragraphId } = seeded.chapters[0].paragraphs[0];
    const page = await ws.newPage();
    await openParagraph(page, seeded);
    await expectTextbox(page, newer);

    await versionTabs(page).nth(1).click({ button: 'right' });
    await page.getByRole('menuitem', { name: '与当前版本比较' }).click();
    const inline = dialog(page).getByTestId('diff-inline');
    await inline.waitFor();
    assert.deepEqual(await texts(inline.locator('del')), ['初', '曾', '。']);
    assert.deepEqual(await texts(inline.locator('ins')), ['再', '分明', '！']);
    assert.equal(await dialog(page).getByTestId('compare-count').innerText(), '新增 4 字，删除 3 字');
    await page.screenshot({ path: shotPath('compare-inline-light.png') });

    await dialog(page).getByRole('button', { name: '并排' }).click();
    const columns = dialog(page).getByTestId('diff-split').locator(':scope > div');
    assert.deepEqual(await texts(columns), [older, newer]);
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.screenshot({ path: shotPath('compare-split-dark.png') });
    await page.emulateMedia({ colorScheme: 'light' });

    await dialog(page).getByRole('button', { name: '恢复此版本' }).click();
    await dialog(page).waitFor({ state: 'detached' });
    await expectTextbox(page, older);

    const history = await ws.rpc('paragraphDrafts.list', { docId: seeded.docId, chapterId: seeded.chapters[0].id, paragraphId });
    assert.deepEqual(
      history.map((v) => v.content),
      [older, newer, older],
    );
    const [paragraph] = await ws.rpc('paragraphs.list', { docId: seeded.docId, chapterId: seeded.chapters[0].id });
    assert.equal(paragraph.currentDraftId, history[0].id);
    await expectVersionTabs(page, 3);
    assert.deepEqual(page.errors, []);
  });

  test('"Compare…" picks any two versions, word by word for English', async () => {
    const seeded = await seedArticle(ws.rpc, {
      title: 'Pick',
      chapters: [{ title: 'One', paragraphs: [['A quiet morning.', 'A quiet grey morning.', 'A loud grey evening.']] }],
    });
    const page = await ws.newPage();
    await openParagraph(page, seeded);
    await versionTabs(page).nth(0).click({ button: 'right' });
    await page.getByRole('menuitem', { name: '比较…' }).click();
    const inline = dialog(page).getByTestId('diff-inline');
    await inline.waitFor();
    // The newest against the one saved before it.
    assert.deepEqual(await texts(inline.locator('del')), ['loud', 'evening']);
    assert.deepEqual(await texts(inline.locator('ins')), ['quiet', 'morning']);

    const oldest = seeded.chapters[0].paragraphs[0].versions[0];
    await dialog(page).locator('[data-side=to] select').selectOption(oldest);
    await page.waitForFunction(() =>
      [...document.querySelectorAll('.compare-dialog del')].some((e) => e.textContent.includes('grey')),
    );
    const removed = (await texts(inline.locator('del'))).join('|');
    const added = (await texts(inline.locator('ins'))).join('|');
    assert.match(removed, /loud/);
    assert.match(removed, /grey/);
    assert.match(removed, /evening/);
    assert.doesNotMatch(added, /grey/);
    assert.match(added, /morning/);
    // Neither restore button stands on the current version's side.
    assert.equal(await dialog(page).locator('[data-side=from] button').count(), 0);
    assert.equal(await dialog(page).locator('[data-side=to] button').count(), 1);
    assert.deepEqual(page.errors, []);
  });
});
