// No page raises a dialog: in the real window, a server page's prompt answers
// null at once, print and an authentication challenge open nothing, the page
// gets the server's 401 answer, and a beforeunload question does not hold a
// navigation. Seen from the server's log, and from the windows on the display.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import {
  requireDisplay, tempHome, launchEnv, launch, waitFor, waitForWindow, findWindows, closeWindow,
  exitWithin, serverLog, cleanUp, sourceDir, programPid, screenshot, shotPath,
} from './lib/vantorel.mjs';

const FIXTURE = path.join(sourceDir, 'tests/e2e/fixtures/dialogs');
// Longer than any call that returns at once, far shorter than anyone answering a dialog.
const AT_ONCE_MS = 5000;

function events(home) {
  return serverLog(home.dataDir)
    .split('\n')
    .filter((l) => l.startsWith('{'))
    .map((l) => JSON.parse(l));
}

async function event(home, name, win) {
  try {
    return await waitFor(() => events(home).find((e) => e.ev === name), { what: `the page to report "${name}"` });
  } catch (e) {
    screenshot(shotPath(`dialogs-stalled-${name}.png`), win);
    e.message += `; the server saw:\n${events(home).map((ev) => JSON.stringify(ev)).join('\n')}`;
    throw e;
  }
}

test('no page raises a dialog', async (t) => {
  requireDisplay();
  const home = tempHome('vt-dialogs-');
  const app = launch({ args: ['--vt-dir', FIXTURE], env: launchEnv(home) });
  t.after(() => cleanUp(app, home));
  const win = await waitForWindow(app);
  const pid = programPid(app);

  const prompt = await event(home, 'prompt', win);
  assert.equal(prompt.value, null, 'prompt answers null');
  assert.ok(prompt.ms < AT_ONCE_MS, `prompt returned at once, not after ${prompt.ms} ms`);

  const framePrompt = await event(home, 'frame-prompt', win);
  assert.equal(framePrompt.value, null, 'a frame\'s prompt answers null');
  assert.ok(framePrompt.ms < AT_ONCE_MS, `a frame's prompt returned at once, not after ${framePrompt.ms} ms`);

  assert.deepEqual(await event(home, 'fetch-auth', win), { ev: 'fetch-auth', status: 401, body: 'no entry' });
  const print = await event(home, 'print', win);
  assert.ok(print.ms < AT_ONCE_MS, `print held the page ${print.ms} ms`);

  await event(home, 'ready-for-click', win);

  // A beforeunload question needs a person's gesture on the page. The click
  // goes through the window program's main loop to the page, and the page's
  // answers come after it: whatever print or the challenge would have opened
  // is on the display by then (a modal one would have held the click back).
  execFileSync('xdotool', ['mousemove', '--window', win, '720', '450', 'click', '1']);
  await event(home, 'clicked', win);
  await event(home, 'auth-page-shown', win);
  assert.deepEqual(findWindows(pid, '.*'), [win], 'no window besides "main"');
  const asked = events(home).filter((e) => e.ev === 'req' && e.webkit && e.url !== '/report');
  assert.deepEqual(asked.map((e) => `${e.method} ${e.url} ${e.authorization}`),
    ['GET / null', 'GET /auth null', 'GET /auth-page null'], 'no credentials were sent');

  closeWindow(win);
  assert.deepEqual(await exitWithin(app), { code: 0, signal: null }, app.output());
});
