// With a real server folder the window leaves the start page for the server's
// page, and closing the window ends Vantorel with status 0 and stops the server.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  requireDisplay, tempHome, launchEnv, launch, waitFor, waitForWindow, windowGeometry, screenshot,
  colourCounts, pixelsNear, closeWindow, exitWithin, serverProcesses, serverLog, cleanUp, shotPath,
} from './lib/vantorel.mjs';

// examples/hello paints its page in this colour; the start page has none of it.
const HELLO_BACKGROUND = '#f4f1e8';

test('window shows the server page and closing it ends with 0, server stopped', async (t) => {
  requireDisplay();
  const home = tempHome();
  const app = launch({ args: ['--vt-dir', 'examples/hello'], env: launchEnv(home) });
  t.after(() => cleanUp(app, home));

  const win = await waitForWindow(app);
  const geometry = windowGeometry(win);
  assert.deepEqual([geometry.width, geometry.height], [1440, 900], 'inner size 1440 x 900');

  // One GET is the readiness probe; the next one is the window's.
  await waitFor(() => (serverLog(home.dataDir).match(/ GET \/$/gm) || []).length >= 2, {
    what: 'the window to request the server page',
  });
  const shot = shotPath('server-page.png');
  await waitFor(
    () => pixelsNear(colourCounts(screenshot(shot, win)), HELLO_BACKGROUND) > 0.5 * 1440 * 900,
    { what: 'the server page to cover the window', intervalMs: 300 },
  );
  assert.ok(serverProcesses(home.dataDir).length >= 1, 'the server runs while the window is open');

  closeWindow(win);
  const end = await exitWithin(app);
  assert.deepEqual(end, { code: 0, signal: null }, app.output());
  await waitFor(() => serverProcesses(home.dataDir).length === 0, {
    timeoutMs: 5000, what: 'no server process to remain',
  });
  assert.equal(app.output(), '', 'nothing on standard output or error');
});
