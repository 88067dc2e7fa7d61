// First start of the restart journey, run in the real client by the shell's test hook:
// switch to English through the settings dialog, open a new article's paragraph, and let
// the test type into it. Progress is reported through document.title ("journey:…"), which
// the desktop integration mirrors into the window title.
(async () => {
  const { report, until, rpc } = window.journey;
  const leafWithText = (text) =>
    [...document.querySelectorAll('button, [role="button"], span, div, a')].find(
      (node) => node.textContent.trim() === text && node.children.length === 0);
  try {
    await until(() => document.querySelector('#app')?.children.length, 'the app');
    // The desktop integration installs its listener once its own start-up is done: ask until
    // the dialog is there.
    const english = await until(() => {
      const found = leafWithText('English');
      if (!found) window.dispatchEvent(new CustomEvent('quillora:open-settings'));
      return found;
    }, 'the English choice');
    english.click();
    await until(() => localStorage.getItem('quillora-lang')?.includes('"en"'), 'the stored language');
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));

    const doc = await rpc('documents.create', { title: 'Restart journey', description: '', templateId: 'novel' });
    const chapter = await rpc('chapters.create', { docId: doc.id, title: 'One' });
    const paragraph = await rpc('paragraphs.create', { docId: doc.id, chapterId: chapter.id, name: '' });
    localStorage.setItem('quillora:last-view', JSON.stringify({
      data: JSON.stringify({ [doc.id]: { type: 'paragraph', chapterId: chapter.id, paragraphId: paragraph.id } }),
    }));
    localStorage.setItem('quillora-test-journey-doc', doc.id);
    location.hash = '#/pages/edit/index?docId=' + encodeURIComponent(doc.id);
    const box = await until(() => document.querySelector('textarea.editor-textarea'), 'the paragraph box');
    box.focus();
    report('ready-to-type');
    // The service keeps the typed text; ask it until the snapshot is there.
    for (const end = Date.now() + 20000; ; await window.journey.sleep(100)) {
      const kept = await rpc('snapshots.get', { docId: doc.id });
      if (kept.some((s) => s.content.includes('unsaved words'))) break;
      if (Date.now() > end) throw new Error('timed out waiting for the snapshot of the typed text');
    }
    report('typed port=' + location.port);
  } catch (error) {
    report('failed ' + error.message);
  }
})();
