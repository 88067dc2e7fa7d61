// Where the time of opening the 1,000,000-character article goes: each opening is traced
// (Chromium's timeline events through the DevTools protocol) and split by the page's own
// marks (`open:*`), the resource timing of every service request made meanwhile (with the
// service's own time from its Server-Timing header) and the main thread's work by kind.
//
//   npm run build -w @quillora/client && cmake --build build -j2 --target quillora-server
//   node bench/editor-open-trace.mjs [runs] [fulltext|last|unheld] [1m|100k]
//
// "fulltext" opens on the full text (the editor-open "open 1000000 chars" row), "last" on the
// remembered last paragraph (its "at the last paragraph, editable" row), "unheld" traces the
// click on a paragraph whose versions are not held yet in the opened article. Prints each
// run's marks, requests and main-thread work, then the medians. TASKS=1 also lists every task
// over 3 ms of each run, with what it did; PROFILE=1 (on a `vite build --minify false`) the
// functions each task over LONG_MS (default 50) ran.
import { startWorkspace } from '../e2e/tests/workspace-helpers.mjs';
import { boxTakesInput, fullTextShown, median, seed, timeInPage } from './editor-seed.mjs';

const RUNS = Number(process.argv[2] ?? 3);
const MODE = process.argv[3] ?? 'fulltext';
// "100k": the 100,000-character article of editor-open (10 × 10 paragraphs, one version each).
const SIZE = process.argv[4] ?? '1m';
// How long a task must be for PROFILE=1 to break it down.
const LONG_MS = Number(process.env.LONG_MS ?? 50);

// Main-thread trace events by kind; the first name that matches an event wins.
const KINDS = [
  ['script', ['FunctionCall', 'EvaluateScript', 'v8.compile', 'TimerFire', 'FireAnimationFrame', 'EventDispatch', 'RunMicrotasks', 'V8.Execute']],
  ['json/text decode', ['v8.parseOnBackground', 'ResourceReceivedData', 'ResourceFinish']],
  ['style', ['UpdateLayoutTree', 'RecalculateStyles', 'ParseAuthorStyleSheet']],
  ['layout', ['Layout', 'UpdateLayerTree', 'IntersectionObserverController::computeIntersections']],
  ['paint', ['Paint', 'PrePaint', 'Layerize', 'PaintImage', 'CompositeLayers', 'Commit']],
  ['gc', ['MinorGC', 'MajorGC', 'V8.GC_SCAVENGER', 'BlinkGC.AtomicPhase', 'V8.GCFinalizeMC']],
];

/** Sums the top-level main-thread tasks between `from` and `to` (trace µs) by kind of their work. */
function mainThreadWork(events, from, to) {
  const main = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  const onMain = events
    .filter((e) => main && e.pid === main.pid && e.tid === main.tid && e.ph === 'X' && e.ts >= from && e.ts + (e.dur ?? 0) <= to)
    .sort((a, b) => a.ts - b.ts);
  const isTask = (e) => e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask';
  const byKind = Object.fromEntries([...KINDS.map(([k]) => [k, 0]), ['other', 0]]);
  let busy = 0;
  let longest = 0;
  let longestTask = null;
  const longTasks = [];
  const tasks = [];
  const names = new Map();
  for (let i = 0; i < onMain.length; i++) {
    const task = onMain[i];
    if (!isTask(task)) continue;
    busy += task.dur;
    if (task.dur > LONG_MS * 1000) longTasks.push({ ts: task.ts, dur: task.dur, at: (task.ts - from) / 1000 });
    // What a task did, by the spans inside it (nested tasks are part of it).
    const inside = [];
    for (let j = i + 1; j < onMain.length && onMain[j].ts < task.ts + task.dur; j++) {
      if (isTask(onMain[j])) continue;
      inside.push(onMain[j]);
    }
    if (process.env.TASKS && task.dur > 3_000) tasks.push({ at: (task.ts - from) / 1000, dur: task.dur / 1000, what: biggestSpans(inside, 5) });
    if (task.dur > longest) {
      longest = task.dur;
      // The longest task's biggest spans, to tell what held the page up.
      longestTask = { ts: task.ts, dur: task.dur, at: (task.ts - from) / 1000, top: biggestSpans(inside, 6) };
    }
    while (i + 1 < onMain.length && onMain[i + 1].ts < task.ts + task.dur && isTask(onMain[i + 1])) i++;
    let accounted = 0;
    for (const [kind, names] of KINDS) {
      const spans = inside.filter((e) => names.includes(e.name));
      // Nested spans of the same kind are counted once.
      let end = 0;
      for (const e of spans.sort((a, b) => a.ts - b.ts)) {
        const start = Math.max(e.ts, end);
        const stop = e.ts + e.dur;
        if (stop > start) {
          byKind[kind] += stop - start;
          accounted += stop - start;
          end = stop;
        }
      }
    }
    byKind.other += Math.max(0, task.dur - accounted);
    if (process.env.TRACE_NAMES) for (const e of inside) names.set(e.name, (names.get(e.name) ?? 0) + e.dur);
  }
  if (process.env.TRACE_NAMES)
    console.log([...names].sort((a, b) => b[1] - a[1]).slice(0, Number(process.env.TOP ?? 25)).map(([n, d]) => `${n} ${(d / 1000).toFixed(0)}`).join('; '));
  const ms = (us) => us / 1000;
  return { busy: ms(busy), longest: ms(longest), longestTask, longTasks, tasks, byKind: Object.fromEntries(Object.entries(byKind).map(([k, v]) => [k, ms(v)])) };
}

/** The `n` biggest of a task's spans, naming the function or event a script ran for. */
function biggestSpans(inside, n) {
  const spans = new Map();
  for (const e of inside) {
    const data = e.args?.data;
    const name = ['FunctionCall', 'TimerFire', 'EventDispatch'].includes(e.name)
      ? `${e.name}(${data?.functionName || data?.type || data?.url?.split('/').pop() || ''})`
      : e.name;
    spans.set(name, (spans.get(name) ?? 0) + e.dur);
  }
  return [...spans].sort((a, b) => b[1] - a[1]).slice(0, n).map(([name, d]) => `${name} ${(d / 1000).toFixed(0)}`).join(', ');
}

async function traceOpening(browser, url, article) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.locator('.home-card').first().waitFor();
  await page.evaluate(
    ([id, view]) => {
      if (view) localStorage.setItem('quillora:last-view', JSON.stringify({ data: JSON.stringify({ [id]: view }) }));
      else localStorage.removeItem('quillora:last-view');
    },
    [article.docId, MODE === 'last' ? { type: 'paragraph', ...article.last } : null],
  );
  const arg = {
    hash: `#/pages/edit/index?docId=${article.docId}`,
    chapters: article.chapters,
    marker: article.lastMarker,
    row: `[data-paragraph-id="${article.first.paragraphId}"] .sidebar-row-label`,
  };
  if (MODE === 'unheld') {
    // Opened on the full text first; the click on the first paragraph is what is traced.
    await page.evaluate((hash) => (location.hash = hash), arg.hash);
    await page.waitForFunction(fullTextShown, arg);
    await page.locator(`[data-chapter-id="${article.first.chapterId}"] .sidebar-arrow`).click();
    await page.locator(arg.row).waitFor();
  }
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const complete = new Promise((done) => cdp.once('Tracing.tracingComplete', done));
  await cdp.send('Tracing.start', {
    transferMode: 'ReportEvents',
    traceConfig: { includedCategories: ['devtools.timeline', 'blink.user_timing', 'v8', 'disabled-by-default-devtools.timeline'] },
  });
  await page.evaluate(() => (performance.clearMarks(), performance.clearResourceTimings()));
  // PROFILE=1: the page's JavaScript sampled meanwhile, its functions by own time.
  if (process.env.PROFILE) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  if (MODE === 'unheld') {
    await timeInPage(page, (a) => document.querySelector(a.row).click(), boxTakesInput, { ...arg, marker: SIZE === '100k' ? '第0段' : '第2段' });
  } else {
    await timeInPage(page, (a) => (location.hash = a.hash), MODE === 'last' ? boxTakesInput : fullTextShown, arg);
  }
  const timeline = await page.evaluate(() => {
    const go = performance.getEntriesByName('bench:go')[0].startTime;
    const marks = performance.getEntriesByType('mark').map((m) => ({ name: m.name, at: m.startTime - go }));
    const requests = performance
      .getEntriesByType('resource')
      .filter((r) => r.name.includes('/api/'))
      .map((r) => ({
        action: r.name.slice(r.name.indexOf('/api/') + 5),
        start: r.startTime - go,
        firstByte: r.responseStart - go,
        end: r.responseEnd - go,
        bytes: r.encodedBodySize,
        service: r.serverTiming?.find((t) => t.name === 'app')?.duration,
      }));
    return { marks, requests };
  });
  const profile = process.env.PROFILE ? (await cdp.send('Profiler.stop')).profile : null;
  if (profile) console.log(byOwnTime(profile, () => true));
  await cdp.send('Tracing.end');
  await complete;
  await page.close();
  const traceMark = (name) => events.find((e) => e.name === name && e.cat.includes('blink.user_timing'))?.ts;
  const work = mainThreadWork(events, traceMark('bench:go') ?? 0, traceMark('bench:ready') ?? Infinity);
  // From the boot request leaving until its reply is parsed: what reading the reply costs the
  // page (only when both marks fell inside the trace).
  const sent = traceMark('open:load-sent');
  const parsed = traceMark('open:load-parsed');
  const reading = sent && parsed ? mainThreadWork(events, sent, parsed) : null;
  // The functions each task over LONG_MS ran, by own time and with what they called.
  if (profile) {
    for (const { ts, dur, at } of work.longTasks) {
      const inside = (t) => t >= ts && t <= ts + dur;
      console.log(`  task at ${at.toFixed(0)} ms took ${(dur / 1000).toFixed(0)} ms; its JavaScript by own time:`);
      console.log(byOwnTime(profile, inside));
      console.log('  and with what it called:');
      console.log(byOwnTime(profile, inside, true));
    }
  }
  return { ...timeline, work, reading };
}

/** The profile's functions by sampled time (own, or with their callees) over the samples `take` keeps. */
function byOwnTime(profile, take, inclusive = false) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const nameOf = (f) => `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber}:${f.columnNumber}`;
  const time = new Map();
  let at = profile.startTime;
  profile.samples.forEach((id, i) => {
    at += profile.timeDeltas[i] ?? 0;
    if (!take(at)) return;
    const gap = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    const seen = new Set();
    for (let node = id; node !== undefined; node = inclusive ? parent.get(node) : undefined) {
      const key = nameOf(byId.get(node).callFrame);
      if (!seen.has(key)) time.set(key, (time.get(key) ?? 0) + gap);
      seen.add(key);
    }
  });
  return [...time].sort((a, b) => b[1] - a[1]).slice(0, Number(process.env.TOP ?? 25)).map(([k, v]) => `  ${v.toFixed(1).padStart(6)} ms  ${k}`).join('\n');
}

const ws = await startWorkspace();
try {
  const article = await seed(
    ws.rpc,
    SIZE === '100k'
      ? { title: '10万字', chapters: 10, perChapter: 10, length: 1000, versions: 1 }
      : { title: '100万字', chapters: 20, perChapter: 50, length: 1000, versions: 3 },
  );
  const runs = [];
  for (let i = 0; i < RUNS; i++) {
    const run = await traceOpening(ws.browser, ws.svc.url, article);
    runs.push(run);
    console.log(`\nrun ${i + 1} (${MODE})`);
    for (const m of run.marks) console.log(`  ${m.at.toFixed(0).padStart(5)} ms  ${m.name}`);
    for (const r of run.requests)
      console.log(
        `  request ${r.action}: sent ${r.start.toFixed(0)}, first byte ${r.firstByte.toFixed(0)}, body in ${r.end.toFixed(0)} ms; ` +
          `${(r.bytes / 1e6).toFixed(2)} MB; service ${r.service?.toFixed(1) ?? '?'} ms`,
      );
    const kinds = Object.entries(run.work.byKind).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', ');
    console.log(`  main thread busy ${run.work.busy.toFixed(0)} ms (longest task ${run.work.longest.toFixed(0)} ms): ${kinds}`);
    if (run.work.longestTask) console.log(`  longest task began at ${run.work.longestTask.at.toFixed(0)} ms: ${run.work.longestTask.top}`);
    for (const task of run.work.tasks) console.log(`  task at ${task.at.toFixed(0)} ms took ${task.dur.toFixed(0)} ms: ${task.what}`);
    if (run.reading) console.log(`  while the boot reply was read and parsed: busy ${run.reading.busy.toFixed(0)} ms, longest task ${run.reading.longest.toFixed(0)} ms`);
  }
  console.log('\nmedians');
  for (const name of runs[0].marks.map((m) => m.name)) {
    const at = runs.map((r) => r.marks.find((m) => m.name === name)?.at).filter((x) => x !== undefined);
    console.log(`  ${median(at).toFixed(0).padStart(5)} ms  ${name}`);
  }
  // The boot reply: streamed (documents.open) or, in older builds, whole (documents.load).
  const load = runs.map((r) => r.requests.find((q) => q.action === 'documents.open' || q.action === 'documents.load')).filter(Boolean);
  if (load.length) {
    console.log(`  ${load[0].action}: service ${median(load.map((r) => r.service ?? 0)).toFixed(0)} ms, ` +
      `first byte → body in ${median(load.map((r) => r.end - r.firstByte)).toFixed(0)} ms, ${(load[0].bytes / 1e6).toFixed(2)} MB`);
  }
  const reading = runs.map((r) => r.reading).filter(Boolean);
  if (reading.length) console.log(`  while the boot reply was read and parsed: longest task ${median(reading.map((r) => r.longest)).toFixed(0)} ms`);
  console.log(`  main thread busy ${median(runs.map((r) => r.work.busy)).toFixed(0)} ms; ` +
    Object.keys(runs[0].work.byKind).map((k) => `${k} ${median(runs.map((r) => r.work.byKind[k])).toFixed(0)}`).join(', '));
} finally {
  await ws.close();
}
