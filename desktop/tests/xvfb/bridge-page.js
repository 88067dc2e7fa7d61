// Reports what reached it through the window title, which the test reads from X.
const bridge = window.__QUILLORA_BRIDGE__;
const counts = { settings: 0, home: 0 };
const results = {};
function report() {
  const title = `s=${counts.settings} h=${counts.home} msg=${results.msg} file=${results.file} set=${results.set}`;
  return bridge.invoke('window.setTitle', { label: 'main', title });
}
async function outcome(call) {
  try { await call; return 'ok'; } catch (error) { return 'refused:' + error.message; }
}
addEventListener('quillora:open-settings', () => { counts.settings++; report(); });
addEventListener('quillora:go-home', () => { counts.home++; report(); });
(async () => {
  if (typeof bridge?.invoke !== 'function') { document.title = 'no bridge'; return; }
  // The service's key, as the page sends it with its calls (the fake service records it).
  await fetch('key-check', { headers: { 'X-Quillora-Token': String(bridge.accessToken) } }).catch(() => {});
  results.msg = await outcome(bridge.invoke('dialog.message', { message: 'hi' }));
  results.file = await outcome(bridge.invoke('opener.openUrl', { url: 'file:///etc/passwd' }));
  results.set = await outcome(bridge.invoke('window.setTitle', { label: 'main', title: 'set' }));
  await report();
})();
