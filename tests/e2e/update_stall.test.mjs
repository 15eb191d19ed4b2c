// An update endpoint that takes the request and never answers: the update
// check waits on its own thread while the window keeps taking input, and
// closing the window still ends the program and its server at once.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import {
  requireDisplay, launch, waitFor, exitWithin, serverLog, serverProcesses, closeWindow, sourceDir,
} from './lib/vantorel.mjs';
import {
  e2eDir, e2eConfig, packageBundle, privateTmpWrapper, processesOf, processesWithHome, waitForTitled, pressKeys,
  dataDirOf,
} from './lib/update.mjs';

const CHECK_DELAY_MS = 12000;
const appDir = path.join(sourceDir, 'tests/e2e/fixtures/update');

requireDisplay();
const config = e2eConfig();
const wrapper = privateTmpWrapper();
fs.mkdirSync(e2eDir, { recursive: true });
const root = fs.mkdtempSync(path.join(e2eDir, 'stall-'));
const pristine = packageBundle(path.join(root, 'v0.2.0'), '0.2.0');

/** A listener on the endpoint's port that reads requests and never writes a byte. */
async function silentEndpoint(port) {
  const endpoint = { requests: [], sockets: new Set() };
  endpoint.server = net.createServer((sock) => {
    endpoint.sockets.add(sock);
    sock.on('error', () => {});
    sock.on('data', (d) => endpoint.requests.push(d.toString('latin1')));
  });
  await new Promise((resolve, reject) => {
    endpoint.server.once('error', reject);
    endpoint.server.listen(port, '127.0.0.1', resolve);
  });
  endpoint.close = () => new Promise((resolve) => {
    for (const s of endpoint.sockets) s.destroy();
    endpoint.server.close(resolve);
  });
  return endpoint;
}

test('endpoint that never answers: the window takes input and closes at once', async (t) => {
  const endpoint = await silentEndpoint(config.port);
  const home = path.join(root, 'home');
  const dataHome = path.join(home, 'data');
  const bundle = path.join(home, 'Applications', 'Vantorel.app');
  fs.mkdirSync(dataHome, { recursive: true });
  fs.cpSync(pristine, bundle, { recursive: true, verbatimSymlinks: true });
  const exe = path.join(bundle, 'Contents/MacOS/vantorel');
  const program = path.join(bundle, 'Contents/MacOS/vantorel-shell');
  const dataDir = dataDirOf(dataHome);
  t.after(async () => {
    for (const pid of processesWithHome(home)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {}
    }
    await endpoint.close();
    fs.rmSync(root, { recursive: true, force: true });
  });

  const env = {};
  for (const [k, v] of Object.entries(process.env)) if (!k.startsWith('VT_')) env[k] = v;
  Object.assign(env, { HOME: home, XDG_DATA_HOME: dataHome });
  const app = launch({ command: [...wrapper, exe], args: ['--vt-dir', appDir], env, cwd: home });
  const pid = await waitFor(() => processesOf(program)[0], { what: 'the program to start' });
  const window = await waitForTitled(pid, 'Vantorel', 20000);
  await waitFor(() => serverProcesses(dataDir).length > 0 && / GET \/$/m.test(serverLog(dataDir)),
    { timeoutMs: 20000, what: 'the server page in the window' });

  // The check goes out after its delay and is left hanging.
  await waitFor(() => endpoint.requests.some((r) => r.startsWith('GET /latest.json')),
    { timeoutMs: CHECK_DELAY_MS + 15000, what: 'the update request' });

  // The page still gets the keys typed into the window.
  pressKeys(window, 'q', 'z');
  await waitFor(() => /GET \/key\/q/.test(serverLog(dataDir)) && /GET \/key\/z/.test(serverLog(dataDir)),
    { timeoutMs: 10000, what: 'the keys to reach the page' });
  // The request went out before the keys were typed, and it is still unanswered.
  assert.ok(!fs.existsSync(path.join(dataDir, 'last-update-check')), 'no stamp while the check waits');

  // Closing is not held up by the waiting check; the server goes with it.
  const servers = serverProcesses(dataDir);
  const closedAt = Date.now();
  closeWindow(window);
  const end = await exitWithin(app, 10000);
  assert.deepEqual(end, { code: 0, signal: null }, app.output());
  assert.ok(Date.now() - closedAt < 5000, `took ${Date.now() - closedAt} ms to end`);
  await waitFor(() => servers.every((p) => !fs.existsSync(`/proc/${p}`) ||
    / Z /.test(fs.readFileSync(`/proc/${p}/stat`, 'latin1').replace(/^.*\)/, ''))),
  { timeoutMs: 5000, what: 'the server to stop' });
});
