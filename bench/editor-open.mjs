// Editor benchmark: time from opening the editor route until the editor is ready (the full
// text holding the last paragraph's current version and painted, and the sidebar holding
// every chapter), for a 100000-character article and a 1,000,000-character one (20 chapters of 50
// paragraphs, 3 versions each), and the time from a keystroke until the text box shows it
// in a paragraph of about 100000 characters: written as one line (with the same text in a
// bare text box beside it, the part no editor code can remove) and in lines of prose length.
//
//   npm run build -w @quillora/client && cmake --build build -j2 --target quillora-server
//   node bench/editor-open.mjs [runs] [remembered]
//
// With "remembered", only the 1,000,000-character article is seeded and only its openings at a
// remembered paragraph and attachment are timed (for before-and-after sittings).
//
// Uses the real service (fresh temp dirs) and Debian's Chromium; prints medians.
import { startWorkspace } from '../e2e/tests/workspace-helpers.mjs';
import {
  boxTakesInput,
  fullTextShown,
  inPageResult,
  longestTask,
  median,
  paragraphText,
  seed,
  watchInPage,
  watchLongTasks,
} from './editor-seed.mjs';

const RUNS = Number(process.argv[2] ?? 5);
const ONLY_REMEMBERED = process.argv[3] === 'remembered';
const KEYSTROKES = 60;
// Close to the paragraph limit of 100000, leaving room for the keystrokes.
const LONG_PARAGRAPH = 100000 - KEYSTROKES;

const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];


/**
 * Each opening timed from the benchmark (wall) and in the page (`inPage`), with the longest
 * task the page ran meanwhile (`longest`).
 */
async function timeOpen(browser, url, { docId, chapters, lastMarker }) {
  const times = [];
  const inPage = [];
  const longest = [];
  for (let i = 0; i < RUNS; i++) {
    const page = await browser.newPage();
    // Warm the app's own files, so the figure is the editor's work and not the first download.
    await page.goto(url);
    await page.locator('.home-card').first().waitFor();
    // Playwright compiles its helper script in the page on the first waitForFunction; doing
    // that before the clock starts keeps 20-50 ms of its work off the editor's figure.
    await page.waitForFunction(() => true);
    await watchInPage(page, fullTextShown, { chapters, marker: lastMarker });
    await watchLongTasks(page);
    const start = Date.now();
    await page.goto(`${url}#/pages/edit/index?docId=${docId}`);
    await page.waitForFunction(
      // Only the last block is read: reading a million characters on every frame would take
      // the main thread from the editor that is being measured. (A build from before the
      // blocks has one element.)
      ([n, marker]) =>
        document.querySelectorAll('.sidebar-chapter').length === n &&
        ((document.querySelector('.editor-readonly-block:last-child') ?? document.querySelector('.editor-readonly'))
          ?.textContent ?? '').includes(marker),
      [chapters, lastMarker],
    );
    // Shown means painted: a task queued from the next frame's callback runs after that frame.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))));
    times.push(Date.now() - start);
    inPage.push(Math.round(await inPageResult(page)));
    longest.push(await longestTask(page));
    await page.close();
  }
  return { times, inPage, longest };
}

/**
 * The writer comes back to the paragraph or attachment they left: the view the editor remembers
 * is `view`. Times how long until its text (holding `marker`) is in the box and the box takes
 * input.
 */
async function timeOpenAtRememberedView(browser, url, docId, view, marker) {
  const times = [];
  const inPage = [];
  const longest = [];
  for (let i = 0; i < RUNS; i++) {
    const page = await browser.newPage();
    await page.goto(url);
    await page.locator('.home-card').first().waitFor();
    // As the editor stores it: one map of article id to view, kept under "data".
    await page.evaluate(([id, view]) => {
      localStorage.setItem('quillora:last-view', JSON.stringify({ data: JSON.stringify({ [id]: view }) }));
    }, [docId, view]);
    await page.waitForFunction(() => true);
    await watchInPage(page, boxTakesInput, { marker });
    await watchLongTasks(page);
    const start = Date.now();
    await page.goto(`${url}#/pages/edit/index?docId=${docId}`);
    await page.waitForFunction(
      (marker) => {
        const box = document.querySelector('.editor-textarea');
        return !!box && !box.disabled && box.value.includes(marker);
      },
      marker,
    );
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))));
    times.push(Date.now() - start);
    inPage.push(Math.round(await inPageResult(page)));
    // The rest of the article arrives after the paragraph takes input: its tasks count too.
    await page.locator('.sidebar').waitFor();
    longest.push(await longestTask(page));
    await page.close();
  }
  return { times, inPage, longest };
}

/**
 * In the opened large article: a paragraph whose version list is not held yet (the first one)
 * is opened from the sidebar; times the click until its text is in the box. Then the page's
 * JavaScript heap after a garbage collection, with the whole article held.
 */
async function openUnheldParagraphAndHeap(browser, url, { docId, first, chapters, lastMarker }) {
  const page = await browser.newPage();
  // Opens on the full text, not on the paragraph the previous row left remembered.
  await page.goto(url);
  await page.evaluate(() => localStorage.removeItem('quillora:last-view'));
  await page.goto(`${url}#/pages/edit/index?docId=${docId}`);
  await page.waitForFunction(
    ([n, marker]) =>
      document.querySelectorAll('.sidebar-chapter').length === n &&
      (document.querySelector('.editor-readonly-block:last-child')?.textContent ?? '').includes(marker),
    [chapters, lastMarker],
  );
  await page.locator(`[data-chapter-id="${first.chapterId}"] .sidebar-arrow`).click();
  const row = page.locator(`[data-paragraph-id="${first.paragraphId}"] .sidebar-row-label`);
  await row.waitFor();
  await page.waitForFunction(() => true);
  // In the page the clock starts at the press of the mouse button, not at the driver's checks
  // that the row can be clicked.
  await watchInPage(page, boxTakesInput, { marker: '第2段' });
  const start = Date.now();
  await row.click();
  await page.waitForFunction(() => {
    const box = document.querySelector('.editor-textarea');
    return !!box && !box.disabled && box.value.includes('第2段');
  });
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))));
  const toText = Date.now() - start;
  const toTextInPage = Math.round(await inPageResult(page));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  await page.close();
  return { toText, toTextInPage, heapMb: usedSize / 1024 / 1024 };
}

/** Types KEYSTROKES characters at the end of `box`, timing each from key press to the frame showing it. */
async function typeAndTime(page, box) {
  await box.evaluate((el) => {
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
    window.__latencies = [];
    el.addEventListener('keydown', () => {
      const t0 = performance.now();
      const before = el.value.length;
      const check = () => {
        if (el.value.length > before) window.__latencies.push(performance.now() - t0);
        else requestAnimationFrame(check);
      };
      requestAnimationFrame(check);
    });
  });
  for (let i = 0; i < KEYSTROKES; i++) {
    await page.keyboard.press('a');
    // A steady 50 ms is three frames exactly, which would press every key at the same point
    // of the frame; the spread samples the whole frame.
    await page.waitForTimeout(50 + ((i * 7) % 17));
  }
  return page.evaluate(() => window.__latencies);
}

async function keystrokeLatency(browser, url, docId, target) {
  const page = await browser.newPage();
  await page.goto(`${url}#/pages/edit/index?docId=${docId}`);
  await page.locator('.sidebar').waitFor();
  await page.locator(`[data-chapter-id="${target.chapterId}"] .sidebar-arrow`).click();
  await page.locator(`[data-paragraph-id="${target.paragraphId}"] .sidebar-row-label`).click();
  const box = page.locator('.editor-textarea');
  await box.waitFor();
  const latencies = await typeAndTime(page, box);
  const length = await box.evaluate((el) => el.value.length);
  // The box's look, for the same text in a bare page (below).
  const look = await box.evaluate((el) => {
    const s = getComputedStyle(el);
    return ['width', 'height', 'padding', 'font-family', 'font-size', 'line-height', 'white-space', 'overflow-wrap', 'word-break']
      .map((p) => `${p}:${s.getPropertyValue(p)}`)
      .join(';');
  });
  await page.close();
  return { latencies, length, look };
}

/** The floor the browser sets: the same text in a bare text box of the same size and font. */
async function bareTextareaLatency(browser, look, text) {
  const page = await browser.newPage();
  await page.setContent(`<textarea style="box-sizing:border-box;${look.replace(/"/g, "'")}"></textarea>`);
  const box = page.locator('textarea');
  await box.evaluate((el, value) => (el.value = value), text);
  const latencies = await typeAndTime(page, box);
  await page.close();
  return latencies;
}

const keyLine = (label, latencies) =>
  console.log(
    `${label}: median ${median(latencies).toFixed(1)} ms, p95 ${percentile(latencies, 0.95).toFixed(1)} ms over ${latencies.length} keys`,
  );

const ws = await startWorkspace();
const { svc, browser, rpc } = ws;
try {
  let t = Date.now();
  const large = await seed(rpc, { title: '100万字', chapters: 20, perChapter: 50, length: 1000, versions: 3 });
  console.log(`seeded in ${((Date.now() - t) / 1000).toFixed(1)} s`);

  const openLine = (label, { times, inPage, longest }) => {
    console.log(`${label}: median ${median(times)} ms  runs ${times.join(' ')}; in the page median ${median(inPage)} ms  runs ${inPage.join(' ')}`);
    // 0: no task over 50 ms.
    console.log(`  longest task while opening: median ${median(longest)} ms  runs ${longest.join(' ')}`);
  };
  if (!ONLY_REMEMBERED) {
    t = Date.now();
    const small = await seed(rpc, { title: '10万字', chapters: 10, perChapter: 10, length: 1000, versions: 1 });
    console.log(`seeded in ${((Date.now() - t) / 1000).toFixed(1)} s`);
    openLine('open 100000 chars (100 paragraphs)', await timeOpen(browser, svc.url, small));
    openLine('open 1000000 chars (20 x 50 paragraphs x 3 v)', await timeOpen(browser, svc.url, large));
  }
  openLine(
    'open 1000000 chars at the last paragraph, editable',
    await timeOpenAtRememberedView(browser, svc.url, large.docId, { type: 'paragraph', ...large.last }, large.lastMarker),
  );
  // An outline of a few thousand characters, as a writer keeps one beside the novel.
  await rpc('attachments.ensure', { docId: large.docId, type: 'outline' });
  await rpc('attachmentDrafts.create', { docId: large.docId, type: 'outline', content: `大纲末尾${paragraphText(0, 3000)}` });
  openLine(
    'open 1000000 chars at the remembered attachment, editable',
    await timeOpenAtRememberedView(browser, svc.url, large.docId, { type: 'attachment', attachmentId: 'outline' }, '大纲末尾'),
  );
  if (!ONLY_REMEMBERED) {
    const unheld = await openUnheldParagraphAndHeap(browser, svc.url, large);
    console.log(`open a paragraph whose versions are not held, to its text: ${unheld.toText} ms; in the page ${unheld.toTextInPage} ms`);
    console.log(`JavaScript heap with the 1000000-character article open: ${unheld.heapMb.toFixed(1)} MB`);
    // One line of 100000 characters: the worst case the text box can be given.
    const long = await seed(rpc, { title: '长段落', chapters: 1, perChapter: 1, length: LONG_PARAGRAPH, versions: 1 });
    const prose = await seed(rpc, { title: '长段落（分行）', chapters: 1, perChapter: 1, length: LONG_PARAGRAPH, versions: 1, lineLength: 300 });
    const { latencies, length, look } = await keystrokeLatency(browser, svc.url, long.docId, long.first);
    keyLine(`keystroke to text box, paragraph of ${length} chars in one line`, latencies);
    keyLine('  the same text in a bare text box', await bareTextareaLatency(browser, look, paragraphText(0, LONG_PARAGRAPH)));
    const lined = await keystrokeLatency(browser, svc.url, prose.docId, prose.first);
    keyLine(`keystroke to text box, paragraph of ${lined.length} chars in lines of 300`, lined.latencies);
  }
} finally {
  await ws.close();
}
