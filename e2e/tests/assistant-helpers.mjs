// Shared set-up of the assistant browser tests: the workspace set-up plus the scripted AI
// provider (build/server/tests/ai/quillora-fake-provider), whose script is chosen by the model
// name, and a small provider of our own for answers the scripts do not cover.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { repoRoot } from '../lib/service.mjs';
import { startWorkspace } from './workspace-helpers.mjs';

export const fakeProviderBinary = join(repoRoot, 'build', 'server', 'tests', 'ai', 'quillora-fake-provider');

function startFakeProvider() {
  if (!existsSync(fakeProviderBinary)) throw new Error(`missing ${fakeProviderBinary}: build target quillora-fake-provider`);
  const child = spawn(fakeProviderBinary, ['0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`fake provider exited with ${code}`)));
    child.stdout.once('data', (d) => {
      const port = Number(String(d).trim());
      resolve({
        baseUrl: `http://127.0.0.1:${port}/v1`,
        async stop() {
          if (child.exitCode !== null) return;
          const exited = new Promise((r) => child.once('exit', r));
          child.kill('SIGTERM');
          await exited;
        },
      });
    });
  });
}

/**
 * An OpenAI-compatible provider playing `steps`: a string is a piece of answer text,
 * {thinking} a piece of reasoning, {pause} a wait in milliseconds.
 */
export function startScriptedProvider(steps) {
  const server = createServer((req, res) => {
    req.resume();
    req.on('end', async () => {
      res.writeHead(200, { 'Content-Type': 'text/event-stream' });
      for (const step of steps) {
        if (step.pause) await new Promise((r) => setTimeout(r, step.pause));
        else {
          const delta = typeof step === 'string' ? { content: step } : { reasoning_content: step.thinking };
          res.write(`data: ${JSON.stringify({ choices: [{ index: 0, delta }] })}\n\n`);
        }
      }
      res.end('data: [DONE]\n\n');
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () =>
      resolve({
        baseUrl: `http://127.0.0.1:${server.address().port}/v1`,
        stop: () => new Promise((r) => server.close(r)),
      }),
    );
  });
}

export async function startAssistant() {
  const ws = await startWorkspace();
  let provider;
  try {
    provider = await startFakeProvider();
  } catch (err) {
    await ws.close();
    throw err;
  }
  return {
    ...ws,
    provider,
    /** Points the service at a provider script (or at another provider's address). */
    async useModel(model, baseUrl = provider.baseUrl) {
      await ws.rpc('settings.update', { apiBaseUrl: baseUrl, model, showThinking: true });
    },
    async close() {
      // The service logs a chat only when it failed; keep those lines for whoever reads a
      // failed run.
      const failures = ws.svc.logs().split('\n').filter((line) => line.includes('ai.chat'));
      if (failures.length) console.error(failures.join('\n'));
      await provider.stop();
      await ws.close();
    },
  };
}

export const aiPanel = (page) => page.locator('.ai-panel');
export const convTabs = (page) => page.locator('.ai-tabs [data-conv-id]');
export const answers = (page) => page.locator('.ai-answer:not(.ai-streaming):not([hidden])');
export const reviewButton = (page) => page.getByRole('button', { name: '审阅', exact: true });
export const input = (page) => page.locator('.ai-input');
export const sendButton = (page) => page.locator('.ai-send');

/**
 * Errors seen by the page, less the chat streams the client itself cuts short: it cancels the
 * body once the stream has ended and aborts the request on stop.
 */
export const pageErrors = (page) => page.errors.filter((e) => !/\/api\/ai\.chat net::ERR_ABORTED/.test(e));

/** Records, in the page, every text the thinking header shows, in order, from now on. */
export async function recordThinkingHeaders(page) {
  await page.evaluate(() => {
    window.__thinkingHeaders = [];
    const seen = () => {
      for (const el of document.querySelectorAll('.ai-thinking-head')) {
        const text = el.textContent;
        if (window.__thinkingHeaders.at(-1) !== text) window.__thinkingHeaders.push(text);
      }
    };
    new MutationObserver(seen).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  return () => page.evaluate(() => window.__thinkingHeaders);
}
