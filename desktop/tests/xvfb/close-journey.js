// The close journey, run in the real client by the shell's test hook: open a paragraph that
// has one saved version, let the test type into it, and when the window's close asks the
// page, press "保存并关闭" in the unsaved-changes dialog. Progress goes to the window title.
(async () => {
  const { report, until, rpc } = window.journey;
  const buttonNamed = (...names) =>
    [...document.querySelectorAll('.dialog-panel button')].find((b) => names.includes(b.textContent.trim()));
  try {
    await until(() => document.querySelector('#app')?.children.length, 'the app');
    const doc = await rpc('documents.create', { title: 'Close journey', description: '', templateId: 'novel' });
    const chapter = await rpc('chapters.create', { docId: doc.id, title: 'One' });
    const paragraph = await rpc('paragraphs.create', { docId: doc.id, chapterId: chapter.id, name: '' });
    await rpc('paragraphDrafts.create', { docId: doc.id, chapterId: chapter.id, paragraphId: paragraph.id, content: 'saved ' });
    localStorage.setItem('quillora:last-view', JSON.stringify({
      data: JSON.stringify({ [doc.id]: { type: 'paragraph', chapterId: chapter.id, paragraphId: paragraph.id } }),
    }));
    location.hash = '#/pages/edit/index?docId=' + encodeURIComponent(doc.id);
    const box = await until(() => {
      const found = document.querySelector('textarea.editor-textarea');
      return found && found.value === 'saved ' ? found : null;
    }, 'the paragraph box');
    box.focus();
    box.setSelectionRange(box.value.length, box.value.length);
    report('ready-to-type');
    // The keys arrive one by one: close only once all of them are in the box.
    await until(() => box.value === 'saved and typed', 'the typed text');
    report('typed');
    const save = await until(() => buttonNamed('保存并关闭', 'Save & close'), 'the unsaved-changes dialog', 60000);
    report('dialog');
    save.click();
  } catch (error) {
    report('failed ' + error.message);
  }
})();
