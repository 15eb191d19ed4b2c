// SIGTERM, SIGINT and closing the window end Vantorel through its normal exit
// path: status 0, and neither the server child nor the grandchild that
// runtime.json names survives.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  requireDisplay, tempHome, launchEnv, launch, waitFor, waitForWindow, exitWithin, serverProcesses,
  serverLog, cleanUp, closeWindow,
} from './lib/vantorel.mjs';

const fixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures');
const launcherDir = path.join(fixtures, 'launcher');

for (const signal of ['SIGTERM', 'SIGINT']) {
  test(`${signal} ends with 0 and leaves no server process`, async (t) => {
    requireDisplay();
    const home = tempHome();
    const app = launch({ args: ['--vt-dir', launcherDir], env: launchEnv(home) });
    t.after(() => cleanUp(app, home));

    await waitForWindow(app);
    // The window's own request (a WebKit user agent), not the readiness probe.
    await waitFor(() => /GET \/ ua=.*AppleWebKit/.test(serverLog(home.dataDir)), {
      what: 'the window to load the server page',
    });
    const running = serverProcesses(home.dataDir);
    assert.equal(running.length, 2, `launcher and real server run: ${running}`);

    app.proc.kill(signal);
    const end = await exitWithin(app);
    assert.deepEqual(end, { code: 0, signal: null }, app.output());
    await waitFor(() => serverProcesses(home.dataDir).length === 0, {
      timeoutMs: 5000, what: `no server process to remain (left: ${serverProcesses(home.dataDir)})`,
    });
  });
}

test('closing the window while the server is still starting ends with 0 and stops it', async (t) => {
  requireDisplay();
  const home = tempHome();
  const app = launch({ args: ['--vt-dir', path.join(fixtures, 'silent')], env: launchEnv(home) });
  t.after(() => cleanUp(app, home));

  const win = await waitForWindow(app);
  await waitFor(() => /silent server \d+ started/.test(serverLog(home.dataDir)), {
    what: 'the server to start',
  });
  assert.equal(serverProcesses(home.dataDir).length, 1);

  closeWindow(win);
  const end = await exitWithin(app);
  assert.deepEqual(end, { code: 0, signal: null }, app.output());
  assert.deepEqual(serverProcesses(home.dataDir), [], 'the waiting server was stopped');
});
