// Headless Chromium driven over the DevTools protocol on a pipe (no extra
// packages): open a page, emulate media features, evaluate, take screenshots.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

/** The Chromium executable, or null when none is installed. */
export function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim() || null;
    } catch {}
  }
  return null;
}

/** Starts headless Chromium; returns { newPage(), close() }. */
export async function launchChromium() {
  const exe = chromiumPath();
  if (!exe) throw new Error('chromium is not installed (scripts/install-deps.sh installs it)');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-chromium-'));
  const proc = spawn(
    exe,
    ['--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
     '--hide-scrollbars', '--remote-debugging-pipe', `--user-data-dir=${profile}`, 'about:blank'],
    // A process group of its own, so that its helper processes can be ended with it.
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'], detached: true },
  );
  const [toBrowser, fromBrowser] = [proc.stdio[3], proc.stdio[4]];
  const pending = new Map();
  let nextId = 1;
  let buffer = '';
  fromBrowser.setEncoding('utf8');
  fromBrowser.on('data', (chunk) => {
    buffer += chunk;
    for (let end; (end = buffer.indexOf('\0')) >= 0; ) {
      const msg = JSON.parse(buffer.slice(0, end));
      buffer = buffer.slice(end + 1);
      const waiter = msg.id && pending.get(msg.id);
      if (!waiter) continue;
      pending.delete(msg.id);
      if (msg.error) waiter.reject(new Error(`${waiter.method}: ${msg.error.message}`));
      else waiter.resolve(msg.result);
    }
  });
  const exited = new Promise((resolve) => proc.on('exit', resolve));
  exited.then(() => {
    for (const w of pending.values()) w.reject(new Error('chromium ended'));
  });

  function send(method, params = {}, sessionId) {
    const id = nextId++;
    const msg = { id, method, params, ...(sessionId ? { sessionId } : {}) };
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject, method });
      toBrowser.write(JSON.stringify(msg) + '\0');
    });
  }

  async function newPage({ width = 1440, height = 900 } = {}) {
    const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
    const call = (method, params) => send(method, params, sessionId);
    await call('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
    return {
      /** Sets media features, e.g. { 'prefers-color-scheme': 'dark' }. */
      emulate: (features) =>
        call('Emulation.setEmulatedMedia', {
          features: Object.entries(features).map(([name, value]) => ({ name, value })),
        }),
      /** Loads a URL and waits until the document is complete. */
      async goto(url) {
        await call('Page.navigate', { url });
        for (let i = 0; i < 100; i++) {
          if ((await this.evaluate('document.readyState')) === 'complete') return;
          await new Promise((r) => setTimeout(r, 50));
        }
        throw new Error(`${url} did not finish loading`);
      },
      /** The value of an expression (JSON-serialisable), awaiting promises. */
      async evaluate(expression) {
        const r = await call('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
        if (r.exceptionDetails) throw new Error(`page threw: ${r.exceptionDetails.exception?.description}`);
        return r.result.value;
      },
      /** Saves a PNG of the viewport to file. */
      async screenshot(file) {
        const { data } = await call('Page.captureScreenshot', { format: 'png' });
        fs.writeFileSync(file, Buffer.from(data, 'base64'));
        return file;
      },
    };
  }

  /** True while any process of the browser's group is left. */
  function groupAlive() {
    try {
      process.kill(-proc.pid, 0);
      return true;
    } catch {
      return false;
    }
  }

  async function close() {
    try {
      await Promise.race([send('Browser.close'), exited]);
    } catch {}
    // Browser.close answers long before the browser has shut down, and its
    // helpers would go on writing into the profile while it is removed.
    if (groupAlive()) process.kill(-proc.pid, 'SIGKILL');
    await exited;
    for (let i = 0; i < 100 && groupAlive(); i++) await new Promise((r) => setTimeout(r, 50));
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  }

  return { newPage, close };
}
