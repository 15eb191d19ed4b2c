// The menu bar of window "main": its menus as a person reads them, Quit and
// Close Window ending Vantorel through its exit path, the Edit commands acting
// on the page, and the About panel.
//
// Without a window manager, X sends keys to the window under the pointer, so
// each key is sent with the pointer inside the window.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import {
  requireDisplay, tempHome, launchEnv, launch, waitFor, waitForWindow, findWindows, windowGeometry,
  screenshot, readText, exitWithin, serverProcesses, serverLog, cleanUp, shotPath, programPid, lookUpWindows,
} from './lib/vantorel.mjs';
import { startOpenbox } from './lib/openbox.mjs';

const fixtureDir = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures', 'menu');
const FIELD_TEXT = 'menu-copy-check';

function xdotool(...args) {
  execFileSync('xdotool', args, { stdio: 'ignore' });
}

/** Puts the pointer at (dx, dy) inside the window. */
function pointAt(win, dx, dy) {
  const g = windowGeometry(win);
  const [x, y] = [g.x + dx, g.y + dy];
  const at = execFileSync('xdotool', ['getmouselocation', '--shell'], { encoding: 'utf8' });
  // --sync waits for a motion event, and there is none when the pointer is already there.
  if (!at.includes(`X=${x}\n`) || !at.includes(`Y=${y}\n`)) xdotool('mousemove', '--sync', String(x), String(y));
}

/** Sends one key combination to the window with the pointer at (dx, dy) inside it. */
async function press(win, keys, { dx = 300, dy = 600 } = {}) {
  pointAt(win, dx, dy);
  xdotool('key', keys);
  await sleep(300);
}

/** Clicks at (dx, dy) inside the window. */
async function click(win, dx, dy) {
  pointAt(win, dx, dy);
  xdotool('click', '1');
  await sleep(300);
}

function clipboard() {
  return execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8' });
}

function setClipboard(text) {
  execFileSync('xclip', ['-i', '-selection', 'clipboard'], { input: text, stdio: ['pipe', 'ignore', 'ignore'] });
}

/** The last value the fixture page reported for its text field, or undefined. */
function lastFieldValue(dataDir) {
  const values = [...serverLog(dataDir).matchAll(/^value=(.*)$/gm)];
  return values.length ? JSON.parse(values[values.length - 1][1]) : undefined;
}

/** The text of a screen region (window-relative) as OCR reads it; fails without tesseract. */
function textOf(win, name, { dx = 0, dy = 0, width, height }) {
  const g = windowGeometry(win);
  const full = screenshot(shotPath(`${name}-screen.png`));
  const crop = shotPath(`${name}.png`);
  execFileSync('convert', [full, '-crop', `${width}x${height}+${g.x + dx}+${g.y + dy}`, '+repage', crop]);
  const text = readText(crop);
  assert.notEqual(text, null, 'tesseract is needed to read the screen');
  return text;
}

/** Starts Vantorel on the fixture; `starting` keeps its server from ever becoming ready. */
async function start(t, { starting }) {
  requireDisplay();
  const home = tempHome('vt-menu-');
  const extra = starting ? { MENU_FIXTURE: 'starting' } : {};
  const app = launch({ args: ['--vt-dir', fixtureDir], env: launchEnv(home, extra) });
  t.after(() => cleanUp(app, home));
  const win = await waitForWindow(app);
  if (starting) {
    await waitFor(() => /never ready/.test(serverLog(home.dataDir)), { what: 'the server to start' });
  } else {
    await waitFor(() => /GET \/ ua=.*AppleWebKit/.test(serverLog(home.dataDir)), {
      what: 'the window to load the server page',
    });
    await waitFor(() => /^focused=true$/m.test(serverLog(home.dataDir)), { what: 'the page to focus its field' });
  }
  assert.equal(serverProcesses(home.dataDir).length, 1, 'the server runs');
  return { app, home, win };
}

async function assertEndedCleanly(app, home) {
  const end = await exitWithin(app);
  assert.deepEqual(end, { code: 0, signal: null }, app.output());
  await waitFor(() => serverProcesses(home.dataDir).length === 0, {
    timeoutMs: 5000, what: `no server process to remain (left: ${serverProcesses(home.dataDir)})`,
  });
  assert.equal(app.output(), '', 'nothing on standard output or error');
}

for (const { keys, item, starting } of [
  { keys: 'ctrl+q', item: 'Quit', starting: true },
  { keys: 'ctrl+w', item: 'Close Window', starting: true },
  { keys: 'ctrl+q', item: 'Quit', starting: false },
  { keys: 'ctrl+w', item: 'Close Window', starting: false },
]) {
  const phase = starting ? 'while the server is still starting' : 'on the server page';
  test(`${keys} (${item}) ${phase} ends with 0 and stops the server`, async (t) => {
    const { app, home, win } = await start(t, { starting });
    if (starting) {
      assert.ok(!fs.existsSync(path.join(home.dataDir, 'runtime.json')), 'the server is not ready');
    }
    await press(win, keys);
    await assertEndedCleanly(app, home);
  });
}

test('Edit commands act on the focused text field of the page', async (t) => {
  const { app, home, win } = await start(t, { starting: false });
  setClipboard('stale text');
  await click(win, 300, 95); // into the field

  // Each step: the keys, then the clipboard and the field's value after them.
  const steps = [
    { keys: 'ctrl+a', clip: 'stale text', field: undefined },
    { keys: 'ctrl+c', clip: FIELD_TEXT, field: undefined },
    { keys: 'ctrl+x', clip: FIELD_TEXT, field: '' },
    { keys: 'ctrl+v', clip: FIELD_TEXT, field: FIELD_TEXT },
    { keys: 'ctrl+v', clip: FIELD_TEXT, field: FIELD_TEXT + FIELD_TEXT },
    { keys: 'ctrl+z', clip: FIELD_TEXT, field: FIELD_TEXT },
    { keys: 'ctrl+shift+z', clip: FIELD_TEXT, field: FIELD_TEXT + FIELD_TEXT },
  ];
  for (const s of steps) {
    await press(win, s.keys, { dx: 300, dy: 95 });
    await waitFor(() => clipboard() === s.clip && lastFieldValue(home.dataDir) === s.field, {
      timeoutMs: 5000,
      what: `after ${s.keys}: clipboard ${JSON.stringify(s.clip)} (is ${JSON.stringify(clipboard())}), ` +
        `field ${JSON.stringify(s.field)} (is ${JSON.stringify(lastFieldValue(home.dataDir))})`,
    });
  }
  await press(win, 'ctrl+q');
  await assertEndedCleanly(app, home);
});

test('the menu bar shows the six menus and their items', async (t) => {
  const { app, home, win } = await start(t, { starting: true });
  const bar = textOf(win, 'menu-bar', { width: 700, height: 26 });
  assert.match(bar, /Vantorel\s+File\s+Edit\s+View\s+Window\s+Help/, bar);

  // F10 opens the first menu; Right moves on to the next one.
  const menus = [
    ['About Vantorel', 'Services', 'Hide Vantorel', 'Hide Others', 'Quit Vantorel'],
    ['Close Window'],
    ['Undo', 'Redo', 'Cut', 'Copy', 'Paste', 'Select All'],
    ['Toggle Full Screen'],
    ['Minimize', 'Zoom', 'Close Window'],
  ];
  for (const [i, items] of menus.entries()) {
    await press(win, i === 0 ? 'F10' : 'Right');
    const inOrder = new RegExp(items.map((s) => s.replace(' ', '\\s+')).join('[\\s\\S]*'), 'i');
    // The menu is drawn some time after the key; read until it shows.
    let text = '';
    await waitFor(() => inOrder.test((text = textOf(win, `menu-${i}`, { dy: 26, width: 700, height: 230 }))), {
      timeoutMs: 15000, intervalMs: 300, what: () => `menu ${i} to read ${inOrder}; last read:\n${text}`,
    });
  }
  await press(win, 'Escape');
  await press(win, 'ctrl+q');
  await assertEndedCleanly(app, home);
});

test('About shows the name and the version, in one panel', async (t) => {
  const { app, home, win } = await start(t, { starting: true });
  const openAbout = async () => {
    await press(win, 'F10');
    await press(win, 'Down');
    await press(win, 'Return');
  };
  await openAbout();
  const about = await waitForWindow(app, { title: 'About Vantorel', timeoutMs: 5000 });
  const shot = shotPath('about.png');
  screenshot(shot, about);
  const text = readText(shot);
  assert.notEqual(text, null, 'tesseract is needed to read the screen');
  assert.match(text, /\bVantorel\b/, text);
  assert.match(text, /\b0\.2\.0\b/, text);
  assert.doesNotMatch(text, /Credits|License|Website|Copyright/i, text);

  // Asked again, the open panel comes forward; no second one opens.
  await openAbout();

  // With the panel in front, the menu's keys still work there: Close Window closes
  // the panel itself, and Quit ends the application. The keys are handled in
  // order, so a second panel opened above would be open after this.
  await press(about, 'ctrl+w', { dx: 40, dy: 40 });
  await waitFor(async () => (await lookUpWindows(programPid(app), 'About Vantorel')).length === 0, {
    timeoutMs: 5000, what: 'the About panel to close, and no second one to be left',
  });
  assert.equal(findWindows(programPid(app), 'Vantorel').length, 1, 'window "main" stays');
  await openAbout();
  const again = await waitForWindow(app, { title: 'About Vantorel', timeoutMs: 5000 });
  await press(again, 'ctrl+q', { dx: 40, dy: 40 });
  await assertEndedCleanly(app, home);
});

/** The window the window manager has made active, as a decimal id, or ''. */
function activeWindow() {
  try {
    return execFileSync('xdotool', ['getactivewindow'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return ''; // none is
  }
}

/** The window's states as the window manager has set them. */
function wmStates(win) {
  const net = execFileSync('xprop', ['-id', win, '_NET_WM_STATE'], { encoding: 'utf8' });
  const icccm = execFileSync('xprop', ['-id', win, 'WM_STATE'], { encoding: 'utf8' });
  return {
    fullscreen: net.includes('_NET_WM_STATE_FULLSCREEN'),
    maximized: net.includes('_NET_WM_STATE_MAXIMIZED_VERT') && net.includes('_NET_WM_STATE_MAXIMIZED_HORZ'),
    iconic: /window state: Iconic/.test(icccm),
  };
}

test('window commands act on window "main" under a window manager', async (t) => {
  requireDisplay();
  // Minimising, zooming and full screen need a window manager to carry them out.
  await startOpenbox(t);

  const { app, home, win } = await start(t, { starting: true });
  const normal = { fullscreen: false, maximized: false, iconic: false };
  const placed = windowGeometry(win);
  // Brings the window back (restored if minimised) and gives it the keyboard. A
  // restored window is clicked only once it is back where it was (a window manager
  // may animate the way back): a click beside it would land on the desktop and
  // leave no window focused.
  const focus = async () => {
    if (wmStates(win).iconic) {
      xdotool('windowmap', '--sync', win);
      await waitFor(() => !wmStates(win).iconic, { timeoutMs: 5000, what: 'the window to be restored' });
      await waitFor(() => JSON.stringify(windowGeometry(win)) === JSON.stringify(placed), {
        timeoutMs: 5000,
        what: `the window back at ${JSON.stringify(placed)} (is ${JSON.stringify(windowGeometry(win))})`,
      });
    }
    xdotool('windowactivate', '--sync', win);
    await click(win, 700, 600);
    await waitFor(() => activeWindow() === win, {
      timeoutMs: 5000, what: `window "main" to be active (is ${activeWindow()})`,
    });
  };
  const zoom = async () => {
    await press(win, 'F10');
    for (let i = 0; i < 4; i++) await press(win, 'Right'); // to the Window menu
    for (const k of ['Down', 'Down', 'Return']) await press(win, k); // Zoom
  };
  // Each step, in this order: what is done, then the window's states after it.
  const steps = [
    { name: 'Toggle Full Screen', act: () => press(win, 'super+ctrl+f'), want: { ...normal, fullscreen: true } },
    { name: 'Toggle Full Screen again', act: () => press(win, 'super+ctrl+f'), want: normal },
    { name: 'Zoom', act: zoom, want: { ...normal, maximized: true } },
    { name: 'Zoom again', act: zoom, want: normal },
    // A later key that does act shows that Hide Others had been handled by then.
    {
      name: 'Hide Others does nothing',
      act: async () => {
        await press(win, 'alt+ctrl+h');
        await press(win, 'super+ctrl+f');
      },
      want: { ...normal, fullscreen: true },
    },
    { name: 'Toggle Full Screen after Hide Others', act: () => press(win, 'super+ctrl+f'), want: normal },
    { name: 'Minimize', act: () => press(win, 'ctrl+m'), want: { ...normal, iconic: true } },
    { name: 'Hide', act: () => press(win, 'ctrl+h'), want: { ...normal, iconic: true } },
  ];
  for (const s of steps) {
    await focus();
    await s.act();
    await waitFor(() => JSON.stringify(wmStates(win)) === JSON.stringify(s.want), {
      timeoutMs: 5000, what: `${s.name}: ${JSON.stringify(s.want)} (is ${JSON.stringify(wmStates(win))})`,
    });
  }
  await focus();
  await press(win, 'ctrl+q');
  await assertEndedCleanly(app, home);
});
