// chromium.mjs - headless Chromium driven through the DevTools protocol over
// a pipe (--remote-debugging-pipe: messages are JSON, each ended by a NUL
// byte, written to the browser's fd 3 and read from its fd 4). Needs no
// WebSocket client, no npm package and no browser download: Debian's
// chromium, found on the PATH.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

function findChromium() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on the PATH (Debian: apt-get install chromium)');
}

export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'kolvanelz-chromium-'));
  const flags = [
    '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, '--remote-debugging-pipe',
  ];
  if (process.getuid?.() === 0) flags.push('--no-sandbox');  // Chromium's sandbox refuses to run as root
  const browser = spawn(findChromium(), [...flags, 'about:blank'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
  });
  let stderr = '';
  browser.stderr.on('data', (chunk) => { stderr += chunk; });
  let nextId = 1;
  const pending = new Map();
  let gone = null;
  // A browser that fails to start or dies fails every command, never hangs one.
  const exited = new Promise((resolve) => browser.on('exit', (code, signal) => {
    gone = new Error(`chromium exited (${signal ?? code})\n${stderr.slice(-2000)}`);
    for (const { reject } of pending.values()) reject(gone);
    pending.clear();
    resolve();
  }));
  // Spawn failures and writes to a browser that is gone arrive through 'exit'.
  browser.on('error', () => {});
  browser.stdio[3].on('error', () => {});
  const listeners = new Set();
  let buffered = '';
  browser.stdio[4].on('data', (chunk) => {
    buffered += chunk.toString();
    let end;
    while ((end = buffered.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (message.id && pending.has(message.id)) {
        const { resolve, reject, method } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) reject(new Error(`${method}: ${message.error.message}`));
        else resolve(message.result);
      } else {
        for (const listener of listeners) listener(message);
      }
    }
  });

  /** Sends a command, to the browser or (with sessionId) to a page. */
  function send(method, params = {}, sessionId = undefined) {
    if (gone) return Promise.reject(gone);
    const id = nextId++;
    browser.stdio[3].write(`${JSON.stringify({ id, method, params, sessionId })}\0`);
    return new Promise((resolve, reject) => pending.set(id, { resolve, reject, method }));
  }

  async function close() {
    await send('Browser.close').catch(() => {});
    const timer = setTimeout(() => browser.kill('SIGKILL'), 5000);
    await exited;
    clearTimeout(timer);
    rmSync(profile, { recursive: true, force: true });
  }

  /** A new page: send(method, params) on it, evaluate(expression), waitFor(expression). */
  async function newPage({ width = 1000, height = 760 } = {}) {
    const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    const page = {
      send: (method, params) => send(method, params, sessionId),
      async evaluate(expression) {
        const { result, exceptionDetails } = await page.send('Runtime.evaluate', {
          expression, returnByValue: true, awaitPromise: true,
        });
        if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description}`);
        return result.value;
      },
      async waitFor(expression, timeoutMs = 20000) {
        const deadline = Date.now() + timeoutMs;
        for (;;) {
          const value = await page.evaluate(expression);
          if (value) return value;
          if (Date.now() > deadline) throw new Error(`timed out waiting for ${expression}\n${stderr.slice(-2000)}`);
          await new Promise((resolve) => setTimeout(resolve, 100));
        }
      },
      async setFiles(selector, files) {
        const { root } = await page.send('DOM.getDocument');
        const { nodeId } = await page.send('DOM.querySelector', { nodeId: root.nodeId, selector });
        await page.send('DOM.setFileInputFiles', { nodeId, files });
      },
    };
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
    return page;
  }

  return { send, newPage, close, events: listeners };
}
