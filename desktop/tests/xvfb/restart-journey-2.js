// Second start of the restart journey: what the first start stored must still be there,
// and the editor must bring back the typed text. Reports through document.title.
(async () => {
  const { report, until } = window.journey;
  report('started port=' + location.port);
  try {
    await until(() => document.querySelector('#app')?.children.length, 'the app');
    const language = JSON.parse(localStorage.getItem('quillora-lang') ?? '{}').data ?? 'none';
    const docId = localStorage.getItem('quillora-test-journey-doc');
    if (!docId) throw new Error('local storage is empty');
    report('opening ' + docId);
    location.hash = '#/pages/edit/index?docId=' + encodeURIComponent(docId);
    await until(() => document.body.textContent.includes('Restored unsaved draft'),
      'the restore notice; last view: ' + localStorage.getItem('quillora:last-view'));
    const box = await until(() => document.querySelector('textarea.editor-textarea'), 'the paragraph box');
    report('restored lang=' + language + ' text=' + box.value + ' port=' + location.port);
  } catch (error) {
    report('failed ' + error.message);
  }
})();
