// Starts the real quillora-server for browser tests, serving the built client.
//
//   import { startService } from '../lib/service.mjs';
//   const svc = await startService();          // { url, port, configDir, dataDir, logs(), stop() }
//   ...
//   await svc.stop();                          // kills the process and removes the temp dirs
//
// Each call gets a free loopback port and fresh temporary QUILLORA_CONFIG_DIR and
// QUILLORA_DATA_DIR, with QUILLORA_WEB_ROOT=packages/client/dist-h5. It resolves once
// "GET /" answers 200. Nothing here builds anything: run the client build and
// `cmake --build build --target quillora-server` first (./scripts/test does both).
// Options: { env: {...extra variables}, timeoutMs: 15000 }.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const serverBinary = join(repoRoot, 'build', 'server', 'quillora-server');
export const webRoot = join(repoRoot, 'packages', 'client', 'dist-h5');

/** A port nobody is listening on right now (the OS picks it). */
export function freePort() {
  return new Promise((resolvePort, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolvePort(port));
    });
  });
}

async function waitForRoot(url, child, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`quillora-server exited early with code ${child.exitCode}`);
    try {
      const res = await fetch(url);
      if (res.status === 200) return;
      lastError = new Error(`GET / answered ${res.status}`);
    } catch (err) {
      lastError = err;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`quillora-server did not answer GET / within ${timeoutMs} ms: ${lastError?.message}`);
}

export async function startService({ env = {}, timeoutMs = 15000 } = {}) {
  if (!existsSync(serverBinary)) throw new Error(`missing ${serverBinary}: build it with cmake first`);
  if (!existsSync(join(webRoot, 'index.html'))) throw new Error(`missing ${webRoot}/index.html: build the client first`);
  const port = await freePort();
  const configDir = mkdtempSync(join(tmpdir(), 'quillora-config-'));
  const dataDir = mkdtempSync(join(tmpdir(), 'quillora-data-'));
  const output = [];
  const child = spawn(serverBinary, [], {
    env: {
      ...process.env,
      PORT: String(port),
      HOST: '127.0.0.1',
      QUILLORA_WEB_ROOT: webRoot,
      QUILLORA_CONFIG_DIR: configDir,
      QUILLORA_DATA_DIR: dataDir,
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  child.stdout.on('data', (d) => output.push(String(d)));
  child.stderr.on('data', (d) => output.push(String(d)));
  const url = `http://127.0.0.1:${port}/`;

  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      const exited = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
      await exited;
      clearTimeout(timer);
    }
    rmSync(configDir, { recursive: true, force: true });
    rmSync(dataDir, { recursive: true, force: true });
  };

  try {
    await waitForRoot(url, child, timeoutMs);
  } catch (err) {
    await stop();
    err.message += `\n--- server output ---\n${output.join('')}`;
    throw err;
  }
  return { url, port, configDir, dataDir, logs: () => output.join(''), stop };
}

/** Calls a service action on a started service; rejects with the service's own message. */
export function serviceRpc(svc) {
  return async (action, params = {}) => {
    const res = await fetch(`${svc.url}api/${action}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(params),
    });
    const body = await res.json();
    if (!body.success) throw new Error(`${action}: ${body.error}`);
    return body.data;
  };
}
