// Two builds of the client side by side: the same articles opened in each, run after run,
// alternating which build goes first, so that both see the same machine. On a shared machine
// whose load moves by the minute, one build measured after the other differs by more than
// most changes do; paired runs do not.
//
//   npx vite build --outDir /tmp/a   (in packages/client, on each of the two commits)
//   node bench/editor-open-ab.mjs /tmp/a /tmp/b [runs]
//
// Times opening the 100,000- and the 1,000,000-character articles of editor-open on their full
// text, in the page (as its "in the page" figures), with the longest task meanwhile; prints
// each build's runs and medians.
import { launchBrowser } from '../e2e/lib/browser.mjs';
import { serviceRpc, startService } from '../e2e/lib/service.mjs';
import { fullTextShown, inPageResult, longestTask, median, seed, watchInPage, watchLongTasks } from './editor-seed.mjs';

const [A, B] = process.argv.slice(2, 4);
const RUNS = Number(process.argv[4] ?? 8);
if (!A || !B) throw new Error('usage: node bench/editor-open-ab.mjs <web root A> <web root B> [runs]');

const ARTICLES = {
  '100k': { title: '10万字', chapters: 10, perChapter: 10, length: 1000, versions: 1 },
  '1m': { title: '100万字', chapters: 20, perChapter: 50, length: 1000, versions: 3 },
};

/** One opening of `article` on its full text: milliseconds in the page, and the longest task. */
async function openOnce(browser, url, article) {
  const page = await browser.newPage();
  try {
    await page.goto(url);
    await page.locator('.home-card').first().waitFor();
    await page.evaluate(() => localStorage.removeItem('quillora:last-view'));
    const arg = { chapters: article.chapters, marker: article.lastMarker };
    await watchInPage(page, fullTextShown, arg);
    await watchLongTasks(page);
    await page.evaluate((docId) => (location.hash = `#/pages/edit/index?docId=${docId}`), article.docId);
    await page.waitForFunction(fullTextShown, arg);
    return { ms: Math.round(await inPageResult(page)), longest: await longestTask(page) };
  } finally {
    await page.close();
  }
}

const builds = [];
const browser = await launchBrowser();
try {
  for (const [name, root] of [['A', A], ['B', B]]) {
    const svc = await startService({ env: { QUILLORA_WEB_ROOT: root } });
    builds.push({ name, root, svc, articles: {} });
    const rpc = serviceRpc(svc);
    for (const [size, shape] of Object.entries(ARTICLES)) builds.at(-1).articles[size] = await seed(rpc, shape);
  }
  const results = Object.fromEntries(builds.map((b) => [b.name, Object.fromEntries(Object.keys(ARTICLES).map((s) => [s, []]))]));
  for (let i = 0; i < RUNS; i++) {
    const order = i % 2 === 0 ? builds : [...builds].reverse();
    for (const size of Object.keys(ARTICLES)) {
      for (const b of order) results[b.name][size].push(await openOnce(browser, b.svc.url, b.articles[size]));
    }
  }
  for (const size of Object.keys(ARTICLES)) {
    console.log(`open ${size} on its full text, in the page`);
    for (const b of builds) {
      const runs = results[b.name][size];
      console.log(
        `  ${b.name} (${b.root}): median ${median(runs.map((r) => r.ms))} ms  runs ${runs.map((r) => r.ms).join(' ')}; ` +
          `longest task median ${median(runs.map((r) => r.longest))} ms  runs ${runs.map((r) => r.longest).join(' ')}`,
      );
    }
  }
} finally {
  await browser.close();
  for (const b of builds) await b.svc.stop();
}
