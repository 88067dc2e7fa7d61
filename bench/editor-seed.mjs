// Articles for the editor benchmarks, seeded through the service's own actions.

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/** Runs `fn` over `items`, `limit` at a time. */
export async function pool(items, fn, limit = 8) {
  const queue = [...items];
  await Promise.all(Array.from({ length: limit }, async () => {
    while (queue.length) await fn(queue.shift());
  }));
}

export function paragraphText(i, length, lineLength = 0) {
  const sentence = `第${i}段，夜色如墨，远处的灯火一盏盏熄灭。`;
  const text = sentence.repeat(Math.ceil(length / sentence.length)).slice(0, length);
  if (!lineLength) return text;
  // Prose as a novel has it: a line break closing every `lineLength` characters.
  return text.replace(new RegExp(`(.{${lineLength - 1}}).`, 'g'), '$1\n');
}

export async function seed(rpc, { title, chapters, perChapter, length, versions, lineLength = 0 }) {
  const doc = await rpc('documents.create', { title, description: '', templateId: 'novel' });
  const chapterIds = [];
  for (let c = 0; c < chapters; c++) chapterIds.push((await rpc('chapters.create', { docId: doc.id, title: `第${c + 1}章` })).id);
  let first, last;
  // Chapters fill side by side, each one's paragraphs in order, so the paragraph created last
  // in the last chapter is the one the full text ends with (a shared queue of paragraphs
  // could finish its last few out of order, and the ready check would wait for ever).
  await pool(chapterIds.map((chapterId, c) => ({ chapterId, c })), async ({ chapterId, c }) => {
    for (let p = 0; p < perChapter; p++) {
      const index = c * perChapter + p;
      const paragraph = await rpc('paragraphs.create', { docId: doc.id, chapterId, name: '' });
      for (let v = 0; v < versions; v++) {
        await rpc('paragraphDrafts.create', {
          docId: doc.id,
          chapterId,
          paragraphId: paragraph.id,
          content: paragraphText(index + v, length, lineLength),
        });
      }
      if (index === 0) first = { chapterId, paragraphId: paragraph.id };
      if (index === chapters * perChapter - 1) last = { chapterId, paragraphId: paragraph.id };
    }
  });
  // The text the full view ends with: the current (last) version of the last paragraph.
  const total = chapters * perChapter;
  return { docId: doc.id, first, last, chapters, lastMarker: `第${total - 1 + versions - 1}段` };
}

// Checks run in the page once per frame: the whole article shown, and the text box taking input
// with the given marker in it.
export const fullTextShown = (a) =>
  document.querySelectorAll('.sidebar-chapter').length === a.chapters &&
  (document.querySelector('.editor-readonly-block:last-child')?.textContent ?? '').includes(a.marker);
export const boxTakesInput = (a) => {
  const box = document.querySelector('.editor-textarea');
  return !!box && !box.disabled && box.value.includes(a.marker);
};

/**
 * Runs `act` in the page (a function's source, given `arg`: a hash change, a click) and
 * returns the milliseconds, taken in the page, from just before it until the frame after the
 * one in which `ready(arg)` first held has been painted. Nothing crosses to the benchmark while
 * the clock runs, so the figure holds no round trips of the browser driver; `ready` is checked
 * once per frame.
 */
export function timeInPage(page, act, ready, arg) {
  return page.evaluate(
    async ([actSource, readySource, value]) => {
      const run = new Function('arg', `return (${actSource})(arg)`);
      const holds = new Function('arg', `return (${readySource})(arg)`);
      const nextFrame = () => new Promise((done) => requestAnimationFrame(done));
      performance.mark('bench:go');
      const start = performance.now();
      run(value);
      while (!holds(value)) await nextFrame();
      // A task queued from the next frame's callback runs after that frame is painted.
      await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      performance.mark('bench:ready');
      return performance.now() - start;
    },
    [act.toString(), ready.toString(), arg],
  );
}

/**
 * The same figure as `timeInPage`, for a step the benchmark itself drives (a navigation, a
 * click through the driver): call before the step; from the next hash change or click the page
 * checks `ready(arg)` once per frame. `inPageResult` then gives the milliseconds taken in the
 * page, without the driver's round trips.
 */
export function watchInPage(page, ready, arg) {
  return page.evaluate(
    ([readySource, value]) => {
      const holds = new Function('arg', `return (${readySource})(arg)`);
      window.__benchResult = new Promise((resolve) => {
        let begun = false;
        const begin = () => {
          if (begun) return;
          begun = true;
          const start = performance.now();
          const check = () => {
            if (!holds(value)) return requestAnimationFrame(check);
            requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
          };
          check();
        };
        addEventListener('hashchange', begin, { once: true });
        addEventListener('mousedown', begin, { once: true, capture: true });
      });
    },
    [ready.toString(), arg],
  );
}

export const inPageResult = (page) => page.evaluate(() => window.__benchResult);

/**
 * From now on the page records its long tasks (the browser reports every task over 50 ms: the
 * input it held up waited that long); `longestTask` gives the longest, 0 when there was none.
 */
export const watchLongTasks = (page) =>
  page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longTasks.push(e.duration);
    }).observe({ type: 'longtask' });
  });

// Entries reach the observer after their task; one more task lets the last ones in.
export const longestTask = (page) =>
  page.evaluate(() => new Promise((done) => setTimeout(() => done(Math.round(Math.max(0, ...window.__longTasks))), 0)));
