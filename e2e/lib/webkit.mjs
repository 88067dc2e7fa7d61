// The engine the Linux app really shows the client in: WebKitGTK 4.1, driven through
// Debian's WebKitWebDriver and its MiniBrowser (package webkit2gtk-driver) on a private
// Xvfb display. Nothing is downloaded: the driver, the browser and Xvfb are Debian's.
//
//   const wk = await launchWebKit();   // { driver, close() }
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { Builder } from 'selenium-webdriver';
import { freePort } from './service.mjs';

export const WEBKIT_DRIVER = '/usr/bin/WebKitWebDriver';
export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function spawnLogged(cmd, args, env) {
  const child = spawn(cmd, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const output = [];
  child.stdout.on('data', (d) => output.push(String(d)));
  child.stderr.on('data', (d) => output.push(String(d)));
  child.output = () => output.join('');
  return child;
}

async function startXvfb() {
  // A display number nobody holds: Xvfb refuses a taken one at once, so try a few.
  for (let attempt = 0; attempt < 10; attempt++) {
    const display = 100 + Math.floor(Math.random() * 800);
    if (existsSync(`/tmp/.X11-unix/X${display}`)) continue;
    const xvfb = spawnLogged('Xvfb', [`:${display}`, '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], process.env);
    for (let i = 0; i < 50 && xvfb.exitCode === null; i++) {
      if (existsSync(`/tmp/.X11-unix/X${display}`)) return { xvfb, display: `:${display}` };
      await sleep(100);
    }
    xvfb.kill('SIGKILL');
  }
  throw new Error('Xvfb did not start');
}

async function waitForDriver(url, child) {
  for (let i = 0; i < 100; i++) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${child.output()}`);
    try {
      if ((await fetch(`${url}/status`)).ok) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error(`WebKitWebDriver did not answer: ${child.output()}`);
}

export function webkitAvailable() {
  return existsSync(WEBKIT_DRIVER) && existsSync(MINIBROWSER);
}

export async function launchWebKit() {
  const { xvfb, display } = await startXvfb();
  const port = await freePort();
  const driverProcess = spawnLogged(WEBKIT_DRIVER, [`--port=${port}`], { ...process.env, DISPLAY: display });
  const url = `http://127.0.0.1:${port}`;
  try {
    await waitForDriver(url, driverProcess);
    const driver = await new Builder()
      .usingServer(url)
      .withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
      })
      .build();
    return {
      driver,
      async close() {
        await driver.quit().catch(() => {});
        driverProcess.kill('SIGTERM');
        xvfb.kill('SIGTERM');
      },
    };
  } catch (err) {
    driverProcess.kill('SIGKILL');
    xvfb.kill('SIGKILL');
    throw err;
  }
}
