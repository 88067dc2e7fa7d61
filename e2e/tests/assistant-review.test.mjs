// Reviews from the editor's Review button, against the real service and the scripted provider.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chapterRow, expectTextbox, paragraphRow, seedArticle, textbox, expectVersionTabs } from './workspace-helpers.mjs';
import {
  answers,
  convTabs,
  pageErrors,
  recordThinkingHeaders,
  reviewButton,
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

async function openParagraph(page, seeded, text) {
  const chapter = seeded.chapters[0];
  await as.openEditor(page, seeded.docId);
  await chapterRow(page, chapter.id).locator('.sidebar-arrow').click();
  await paragraphRow(page, chapter.paragraphs[0].id).click();
  await expectTextbox(page, text);
}

describe('review', () => {
  test('of a saved paragraph streams thinking, then folds it above the Markdown answer', async () => {
    // Paced so that the page is seen thinking before the answer starts.
    const paced = await startScriptedProvider([
      { thinking: 'First, ' },
      { pause: 150 },
      { thinking: 'weigh the opening.' },
      { pause: 150 },
      '**The opening** ',
      'works.',
    ]);
    after(() => paced.stop());
    await as.useModel('paced', paced.baseUrl);
    const seeded = await seedArticle(as.rpc, { title: 'Review', chapters: [{ title: '第一章', paragraphs: [['她推开门。']] }] });
    const page = await as.newPage();
    await openParagraph(page, seeded, '她推开门。');
    const headers = await recordThinkingHeaders(page);

    await reviewButton(page).click();
    await answers(page).first().waitFor();
    assert.equal(await convTabs(page).count(), 1);
    assert.equal(await page.locator('.ai-pill').innerText(), '提交了段落审阅');
    assert.equal(await page.locator('.ai-user-bubble').count(), 0);
    const answer = answers(page).first();
    assert.equal(await answer.locator('.md-content').innerText(), 'The opening works.');
    assert.equal(await answer.locator('.md-content strong').innerText(), 'The opening');
    assert.match(await answer.innerText(), /本回答由 AI 编辑提供/);

    // Open under "thinking in progress" while it streamed, folded once the answer started.
    const seen = await headers();
    assert.equal(
      seen[0],
      '思考中... ▾',
      `thinking was never shown while streaming (headers seen: ${JSON.stringify(seen)}); the events must reach ` +
        'the page as they are sent: a compressed text/event-stream reply arrives all at once',
    );
    assert.equal(seen.at(-1), '思考过程 ▸');
    assert.equal(await answer.locator('.ai-thinking-text').count(), 0);
    await answer.locator('.ai-thinking-head').click();
    assert.equal(await answer.locator('.ai-thinking-text').innerText(), 'First, weigh the opening.');
    assert.equal(await answer.locator('.ai-thinking-head').innerText(), '思考过程 ▾');

    // The hidden question, and the conversation filed under the version.
    const [version] = seeded.chapters[0].paragraphs[0].versions;
    const p = seeded.chapters[0].paragraphs[0];
    const convs = await as.rpc('conversations.list', { docId: seeded.docId, parentId: p.id, type: 'paragraph_review', draftId: version });
    assert.equal(convs.length, 1);
    const [turn] = await as.rpc('turns.list', { docId: seeded.docId, convId: convs[0].id });
    assert.deepEqual(turn.question, { content: '请提出意见和建议。', questionVisible: false });
    assert.equal(turn.answers[0].thinking, 'First, weigh the opening.');

    // A second review gets a tab of its own, first in the row and active.
    await as.useModel('fake-plain');
    await reviewButton(page).click();
    await page.waitForFunction(() => document.querySelectorAll('.ai-tabs [data-conv-id]').length === 2);
    await answers(page).first().waitFor();
    assert.equal(await convTabs(page).first().getAttribute('aria-selected'), 'true');
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });

  test('with unsaved text saves a version first and reviews that version', async () => {
    await as.useModel('fake-plain');
    const seeded = await seedArticle(as.rpc, { title: 'Unsaved', chapters: [{ title: 'C', paragraphs: [['旧文。']] }] });
    const p = seeded.chapters[0].paragraphs[0];
    const page = await as.newPage();
    await openParagraph(page, seeded, '旧文。');
    await textbox(page).fill('新文。');
    await reviewButton(page).click();
    await answers(page).first().waitFor();
    assert.match(await answers(page).first().innerText(), /Hello, 你好，世界。The end\./);
    await expectVersionTabs(page, 2);

    const [newest] = await as.rpc('paragraphDrafts.list', { docId: seeded.docId, chapterId: seeded.chapters[0].id, paragraphId: p.id });
    assert.equal(newest.content, '新文。');
    const onNew = await as.rpc('conversations.list', { docId: seeded.docId, parentId: p.id, type: 'paragraph_review', draftId: newest.id });
    const onOld = await as.rpc('conversations.list', { docId: seeded.docId, parentId: p.id, type: 'paragraph_review', draftId: p.versions[0] });
    assert.deepEqual([onNew.length, onOld.length], [1, 0]);
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });

  test('switching versions shows that version\'s conversations', async () => {
    await as.useModel('fake-plain');
    const seeded = await seedArticle(as.rpc, { title: 'Versions', chapters: [{ title: 'C', paragraphs: [['一稿。', '二稿。']] }] });
    const p = seeded.chapters[0].paragraphs[0];
    const [v1, v2] = p.versions;
    const ask = async (draftId, question) => {
      const conv = await as.rpc('conversations.create', { docId: seeded.docId, type: 'paragraph_review', parentId: p.id, draftId });
      await as.rpc('turns.create', { docId: seeded.docId, convId: conv.id, question });
    };
    await ask(v1, '关于一稿');
    await ask(v2, '关于二稿');
    const page = await as.newPage();
    await openParagraph(page, seeded, '二稿。');
    await page.locator('.ai-user-bubble', { hasText: '关于二稿' }).waitFor();
    assert.equal(await convTabs(page).count(), 1);

    await page.locator(`.draft-tabs [data-draft-id="${v1}"]`).click();
    await page.locator('.ai-user-bubble', { hasText: '关于一稿' }).waitFor();
    assert.equal(await convTabs(page).count(), 1);
    assert.equal(await page.locator('.ai-user-bubble', { hasText: '关于二稿' }).count(), 0);
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });
});
