// Assistant benchmark: time from clicking Review on a saved paragraph until the first answer
// character is on screen, with the scripted provider answering at once ("fake-plain").
//
//   npm run build -w @quillora/client
//   cmake --build build -j2 --target quillora-server quillora-fake-provider
//   node bench/assistant-review-latency.mjs [runs]
//
// Uses the real service (fresh temp dirs) and Debian's Chromium. The time is taken in the
// page: from the click event to the animation frame after the first answer text entered the
// DOM. Runs twice: as the browser asks (it accepts compressed replies), and with
// "Accept-Encoding: identity", which shows what a stream the service does not compress gives.
import { chapterRow, expectTextbox, paragraphRow, seedArticle } from '../e2e/tests/workspace-helpers.mjs';
import { reviewButton, startAssistant } from '../e2e/tests/assistant-helpers.mjs';

const RUNS = Number(process.argv[2] ?? 15);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];

/** Resolves, in the page, to ms from the next Review click to the first answer text painted. */
function armProbe(page) {
  return page.evaluate(() => {
    window.__firstChar = new Promise((resolve) => {
      const button = [...document.querySelectorAll('button')].find((b) => b.textContent === '审阅');
      const finished = document.querySelectorAll('.ai-answer:not(.ai-streaming) .md-content').length;
      button.addEventListener(
        'click',
        () => {
          const t0 = performance.now();
          const seen = () => {
            const streamed = document.querySelector('.ai-streaming .md-content')?.textContent;
            const stored = document.querySelectorAll('.ai-answer:not(.ai-streaming) .md-content').length > finished;
            if (!streamed && !stored) return false;
            observer.disconnect();
            requestAnimationFrame(() => resolve(performance.now() - t0));
            return true;
          };
          const observer = new MutationObserver(seen);
          observer.observe(document.body, { subtree: true, childList: true, characterData: true });
        },
        { capture: true, once: true },
      );
    });
  });
}

async function measure(as, encoding) {
  const seeded = await seedArticle(as.rpc, { title: 'Bench', chapters: [{ title: '第一章', paragraphs: [['她推开门，雨水顺着屋檐落下。']] }] });
  const page = await as.newPage();
  if (encoding) await page.setExtraHTTPHeaders({ 'Accept-Encoding': encoding });
  await as.openEditor(page, seeded.docId);
  await chapterRow(page, seeded.chapters[0].id).locator('.sidebar-arrow').click();
  await paragraphRow(page, seeded.chapters[0].paragraphs[0].id).click();
  await expectTextbox(page, '她推开门，雨水顺着屋檐落下。');
  const times = [];
  for (let i = 0; i < RUNS + 2; i++) {
    await armProbe(page);
    await reviewButton(page).click();
    const ms = await page.evaluate(() => window.__firstChar);
    // Wait until the review has ended, so each run starts idle.
    await page.locator('.ai-send[aria-label=send]').waitFor();
    await page.waitForFunction(() => !document.querySelector('.ai-streaming'));
    if (i >= 2) times.push(ms); // the first two warm up the page and the service
  }
  await page.close();
  return times;
}

const as = await startAssistant();
try {
  await as.useModel('fake-plain');
  for (const [label, encoding] of [['as the browser asks', undefined], ['Accept-Encoding: identity', 'identity']]) {
    const times = await measure(as, encoding);
    console.log(
      `${label.padEnd(26)} runs ${times.length}  median ${median(times).toFixed(1)} ms  p90 ${percentile(times, 0.9).toFixed(1)} ms  ` +
        `min ${Math.min(...times).toFixed(1)} ms  max ${Math.max(...times).toFixed(1)} ms`,
    );
  }
} finally {
  await as.close();
}
