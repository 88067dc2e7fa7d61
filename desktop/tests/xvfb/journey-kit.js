// What every Xvfb journey script needs, loaded by the shell's test hook before the journey:
// progress reports through the window title, waiting for the page, and service actions.
window.journey = (() => {
  // Straight to the window as well: the page's own title updates come only every 400 ms.
  const report = (text) => {
    document.title = 'journey:' + text;
    window.__QUILLORA_BRIDGE__.invoke('window.setTitle', { label: 'main', title: 'journey:' + text });
  };
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const until = async (probe, what, ms = 20000) => {
    const end = Date.now() + ms;
    for (;;) {
      const value = probe();
      if (value) return value;
      if (Date.now() > end) throw new Error('timed out waiting for ' + what);
      await sleep(100);
    }
  };
  const rpc = async (action, params) => {
    const reply = await (await fetch('/api/' + action, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(params),
    })).json();
    if (!reply.success) throw new Error(action + ': ' + reply.error);
    return reply.data;
  };
  return { report, sleep, until, rpc };
})();
