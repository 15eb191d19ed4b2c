// The navigation guard in the real window: the fixture server's pages try
// every kind of navigation away from it (links, forms, location changes,
// redirects, frames, new windows, downloads, https, other hosts and schemes).
// Seen from outside: the outside server receives nothing, the fixture
// server's log shows the window stayed and went on by allowed navigations,
// downloads are cut off and leave no file, and no second window appears.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  requireDisplay, tempHome, launchEnv, launch, waitFor, waitForWindow, findWindows, screenshot,
  colourCounts, pixelsNear, readText, closeWindow, exitWithin, serverLog, cleanUp, shotPath,
  sourceDir, vantorelBin, programPid, listWindowsNow,
} from './lib/vantorel.mjs';

const FIXTURE = path.join(sourceDir, 'tests/e2e/fixtures/navigation');
// The fixture pages' background.
const FIXTURE_BG = '#2f9e6e';

/**
 * A server the window must never reach. It records every connection (time and
 * first bytes, so a TLS hello shows too) and answers plain HTTP with a page.
 */
async function startOutside() {
  const connections = [];
  const onConnection = (socket) => {
    const seen = { at: Date.now(), first: '' };
    connections.push(seen);
    socket.on('error', () => {});
    socket.once('data', (d) => {
      seen.first = d.subarray(0, 60).toString('latin1');
      socket.end('HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n' +
        '<!doctype html><title>outside</title><body style="background:#ff00ff">outside');
    });
  };
  const server = net.createServer(onConnection);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  // The same port on the IPv6 loopback address, which a name may resolve to first.
  const server6 = net.createServer(onConnection);
  await new Promise((resolve) => {
    server6.once('error', resolve);
    server6.listen(port, '::1', resolve);
  });
  return { port, connections, close: () => { server.close(); server6.close(); } };
}

/** The fixture server's JSON log lines. */
function events(home) {
  return serverLog(home.dataDir)
    .split('\n')
    .filter((l) => l.startsWith('{'))
    .map((l) => JSON.parse(l));
}

const windowRequests = (home) => events(home).filter((e) => e.ev === 'req' && e.webkit);
const beacons = (home) => windowRequests(home).map((e) => e.url).filter((u) => u.startsWith('/beacon/'));

/** The window of a launch; fails clearly when the launch handed over to another copy. */
async function windowOf(app) {
  const ended = app.exited.then((e) => {
    throw new Error(`Vantorel ended (${JSON.stringify(e)}) before showing a window; ` +
      `a copy already running on this machine takes over launches:\n${app.output()}`);
  });
  return Promise.race([waitForWindow(app), ended]);
}

/** Every shown top-level window on the display, of any program (an outside browser too). */
function visibleWindows() {
  return listWindowsNow().filter((w) => w.viewable).map((w) => w.id).sort();
}

/** Files below root whose names are among `names`. */
function filesNamed(root, names) {
  const found = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(p);
      else if (names.some((n) => entry.name.includes(n))) found.push(p);
    }
  };
  walk(root);
  return found;
}

/** Waits until the page reports `name`; on a time-out says what the server saw. */
async function beacon(home, name, { timeoutMs = 20000, win } = {}) {
  try {
    await waitFor(() => beacons(home).includes(`/beacon/${name}`), { timeoutMs, what: `the page to report "${name}"` });
  } catch (e) {
    if (win) screenshot(shotPath(`navigation-stalled-${name}.png`), win);
    e.message += `; the server saw:\n${events(home).map((ev) => JSON.stringify(ev)).join('\n')}`;
    throw e;
  }
}

function click(win) {
  execFileSync('xdotool', ['mousemove', '--window', win, '720', '500', 'click', '1']);
}

test('the window follows only allowed navigations and opens nothing else', async (t) => {
  requireDisplay();
  const outside = await startOutside();
  const home = tempHome('vt-nav-');
  const app = launch({
    args: ['--vt-dir', FIXTURE],
    env: launchEnv(home, { NAV_OUTSIDE_PORT: String(outside.port) }),
  });
  t.after(async () => {
    outside.close();
    await cleanUp(app, home);
  });

  const win = await windowOf(app);
  const pid = programPid(app);
  await beacon(home, 'link');
  const windowsAtStart = visibleWindows();
  assert.ok(windowsAtStart.includes(win), 'the window is among the visible ones');

  for (const step of ['form', 'location', 'redirect', 'frame-ok', 'iframe', 'https']) await beacon(home, step);

  // These need a real click: a new window or a download starts from a user's gesture.
  for (const step of ['popup', 'newtab', 'newtab-out', 'download', 'download-attr']) {
    await beacon(home, `${step}-ready`);
    click(win);
    await beacon(home, `${step}-clicked`, { timeoutMs: 5000, win });
    // A download that is not cut off runs for 20 s.
    await beacon(home, step, { timeoutMs: 30000, win });
    assert.deepEqual(findWindows(pid, '.*'), [win], `one visible window of Vantorel after the ${step} click`);
    assert.deepEqual(visibleWindows(), windowsAtStart, `no window appeared on the display after the ${step} click`);
  }

  await beacon(home, 'about');
  // about:blank is allowed: the fixture page gives way to an empty page.
  const shot = shotPath('navigation-about-blank.png');
  await waitFor(() => {
    const counts = colourCounts(screenshot(shot, win));
    return pixelsNear(counts, FIXTURE_BG, 10) === 0 && pixelsNear(counts, '#ffffff') > 0.8 * 1440 * 900;
  }, { what: 'the window to show about:blank', intervalMs: 300 });

  // The downloads were cut off long before their end.
  await waitFor(() => events(home).filter((e) => e.ev === 'download-aborted').length === 2, {
    timeoutMs: 5000, what: 'both downloads to be cut off',
  });

  const log = events(home);
  const asked = windowRequests(home).map((e) => `${e.method} ${e.url}`);
  for (const want of ['GET /', 'GET /s/link', 'GET /s/form', 'POST /s/location?from=form', 'GET /s/redirect',
    'GET /go/out', 'GET /go/in', 'GET /s/iframe', 'GET /go/out-frame', 'GET /frame-ok', 'GET /s/https',
    'GET /s/popup', 'GET /s/newtab', 'GET /s/newtab-out', 'GET /s/download', 'GET /file/report.bin',
    'GET /s/download-attr', 'GET /file/attr.bin', 'GET /s/about']) {
    assert.ok(asked.includes(want), `the window asked for ${want}:\n${asked.join('\n')}`);
  }
  // Refused: another host name for this server, new windows to it, data and blob frames.
  for (const never of ['/link-localhost', '/location-localhost', '/open-allowed', '/newtab-allowed',
    '/from-data-frame', '/from-blob-frame']) {
    assert.ok(!asked.some((a) => a.endsWith(` ${never}`)), `the window never asked for ${never}`);
  }
  assert.deepEqual(log.filter((e) => e.ev === 'client-error'), [], 'no https attempt on the server\'s port');
  assert.deepEqual(log.filter((e) => e.ev === 'download-complete'), [], 'no download ran to its end');
  assert.deepEqual(filesNamed(home.home, ['report.bin', 'attr.bin', 'out.bin']), [], 'no file was saved');
  // The web view may open a connection ahead of a link's navigation (a preconnect)
  // before it asks the guard; a refused navigation never sends anything on it.
  assert.deepEqual(outside.connections.filter((c) => c.first !== ''), [],
    `the outside server received nothing; the fixture saw:\n${log.map((e) => JSON.stringify(e)).join('\n')}`);

  closeWindow(win);
  assert.deepEqual(await exitWithin(app), { code: 0, signal: null }, app.output());
});

// "vantorel.localhost" resolves to loopback: over http or https it would be
// whatever else listens on this machine, here the outside server.
test('the embedded pages\' host name leads nowhere over http or https', async (t) => {
  requireDisplay();
  const outside = await startOutside();
  const home = tempHome('vt-nav-');
  const app = launch({
    args: ['--vt-dir', FIXTURE],
    env: launchEnv(home, { NAV_MODE: 'asset-host', NAV_OUTSIDE_PORT: String(outside.port) }),
  });
  t.after(async () => {
    outside.close();
    await cleanUp(app, home);
  });

  const win = await windowOf(app);
  const reached = () => outside.connections.filter((c) => c.first !== '');
  await beacon(home, 'asset-host', { timeoutMs: 30000, win }).catch((e) => {
    e.message += `\nthe outside server received: ${JSON.stringify(reached())}`;
    throw e;
  });
  const asked = windowRequests(home).map((e) => `${e.method} ${e.url}`);
  for (const want of ['GET /', 'GET /go/asset-frame', 'GET /go/asset', 'POST /go/asset-307']) {
    assert.ok(asked.includes(want), `the window asked for ${want}:\n${asked.join('\n')}`);
  }
  assert.deepEqual(reached(), [], 'the outside server received nothing');

  closeWindow(win);
  assert.deepEqual(await exitWithin(app), { code: 0, signal: null }, app.output());
});

/** Launches the fixture in a mode whose address the window must refuse; checks the start page stays. */
async function staysOnStartPage(t, mode, { command, probed = true } = {}) {
  requireDisplay();
  const home = tempHome('vt-nav-');
  const app = launch({
    args: ['--vt-dir', FIXTURE],
    env: launchEnv(home, { NAV_MODE: mode }),
    command,
  });
  t.after(() => cleanUp(app, home));

  const win = await windowOf(app);
  if (probed) {
    // The readiness probe is answered, so Vantorel tells the page to go there.
    await waitFor(() => events(home).some((e) => e.ev === 'req' && !e.webkit), { what: 'the readiness probe' })
      .catch((e) => {
        e.message += `; server log:\n${serverLog(home.dataDir)}\nVantorel:\n${app.output()}`;
        throw e;
      });
    await sleep(4000);
  } else {
    await waitFor(() => events(home).some((e) => e.ev === 'started'), { what: 'the fixture server to start' });
    await sleep(6000);
    assert.deepEqual(events(home).filter((e) => e.ev === 'req'), [], 'no request reached the server');
  }

  const shot = shotPath(`navigation-${mode}.png`);
  const text = readText(screenshot(shot, win));
  assert.notEqual(text, null, 'tesseract (OCR) is needed: scripts/install-deps.sh installs it');
  assert.match(text, /Starting Vantorel\.\.\./, `the start page stays; read:\n${text}`);
  assert.doesNotMatch(text, /could not start/);
  assert.deepEqual(windowRequests(home), [], 'the window never asked the server for anything');
  assert.equal(pixelsNear(colourCounts(shot), FIXTURE_BG, 10), 0, 'no fixture page on screen');

  closeWindow(win);
  assert.deepEqual(await exitWithin(app), { code: 0, signal: null }, app.output());
}

test('an address on "localhost" leaves the start page on "Starting Vantorel..."', async (t) => {
  await staysOnStartPage(t, 'localhost');
});

function canUseOwnNetwork() {
  // A display reached over TCP would be out of reach from a network of its own.
  if (!(process.env.DISPLAY || '').startsWith(':')) return false;
  try {
    execFileSync('unshare', ['--net', 'true'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// Port 80 is taken in a network namespace of the launch's own, where the
// server may listen on it and nothing else on the machine is disturbed.
const ownNetwork = ['unshare', '--net', 'sh', '-c', 'ip link set lo up && exec "$0" "$@"', vantorelBin];
const needsNet = !canUseOwnNetwork() && 'needs unshare --net (root) to serve on port 80';

// The readiness probe does not connect to an address without a port, so the
// window is never told to go there.
test('an address without a port leaves the start page on "Starting Vantorel..."', { skip: needsNet }, async (t) => {
  await staysOnStartPage(t, 'noport', { command: ownNetwork, probed: false });
});

// The probe reaches port 80 and the port is recorded, but the written default
// port is dropped from the address, so the guard finds no port there.
test('an address with the default port 80 written leaves the start page', { skip: needsNet }, async (t) => {
  await staysOnStartPage(t, 'port80', { command: ownNetwork });
});
