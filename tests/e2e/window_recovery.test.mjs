// The window outlives what its page does: a web process that ends is replaced
// and the page loaded again (or, when it ends again soon, the start page says
// so); a refused redirect leaves the page document running; the page's
// context menu offers nothing that loads, downloads or opens anything.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import {
  requireDisplay, tempHome, launchEnv, launch, waitFor, waitForWindow, screenshot, colourCounts,
  pixelsNear, readText, closeWindow, exitWithin, serverLog, serverProcesses, cleanUp, shotPath,
  sourceDir, programPid, descendants,
} from './lib/vantorel.mjs';

const FIXTURE = path.join(sourceDir, 'tests/e2e/fixtures/recovery');
const FIXTURE_BG = '#2f9e6e';

/** A server the window must never reach; records every connection and its first bytes. */
async function startOther() {
  const connections = [];
  const server = net.createServer((socket) => {
    const seen = { first: '' };
    connections.push(seen);
    socket.on('error', () => {});
    socket.once('data', (d) => {
      seen.first = d.subarray(0, 60).toString('latin1');
      socket.end('HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\nother');
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { port: server.address().port, connections, close: () => server.close() };
}

function requests(home) {
  return serverLog(home.dataDir).split('\n').filter((l) => l.startsWith('{')).map((l) => JSON.parse(l))
    .filter((e) => e.ev === 'req' && e.webkit).map((e) => e.url);
}

/** Reports of the pages: [{ what, doc }] in the order the server got them. */
function reports(home) {
  return requests(home).filter((u) => u.startsWith('/beacon/')).map((u) => {
    const [what, doc] = u.slice('/beacon/'.length).split('/');
    return { what, doc };
  });
}

const lives = (home) => reports(home).filter((r) => r.what === 'live');

async function start(t, mode, env = {}) {
  requireDisplay();
  const home = tempHome('vt-rec-');
  const app = launch({ args: ['--vt-dir', FIXTURE], env: launchEnv(home, { REC_MODE: mode, ...env }) });
  t.after(() => cleanUp(app, home));
  const win = await waitForWindow(app);
  return { home, app, win };
}

async function until(home, what, fn, timeoutMs = 30000) {
  return waitFor(fn, { timeoutMs, what }).catch((e) => {
    e.message += `; the server saw:\n${requests(home).join('\n')}`;
    throw e;
  });
}

/** Pids of the web processes the program started. */
function webProcesses(app) {
  return descendants(programPid(app)).filter((pid) => {
    try {
      return path.basename(fs.readlinkSync(`/proc/${pid}/exe`)) === 'WebKitWebProcess';
    } catch {
      return false;
    }
  });
}

/** Ends the web process that shows the page. */
function endWebProcess(app) {
  const pids = webProcesses(app);
  assert.notEqual(pids.length, 0, 'the program has a web process');
  for (const pid of pids) process.kill(pid, 'SIGKILL');
  return pids;
}

async function stoppedMessageShows(home, win, name) {
  const shot = shotPath(`recovery-${name}.png`);
  let text = '';
  await until(home, 'the start page to say the page stopped', () => {
    text = readText(screenshot(shot, win));
    assert.notEqual(text, null, 'tesseract (OCR) is needed: scripts/install-deps.sh installs it');
    return /The page stopped/.test(text) && /start Vantorel again/.test(text);
  });
  assert.match(text, /The local server is still running/);
  assert.doesNotMatch(text, /could not start/);
}

async function serverStillAnswers(home, app) {
  assert.notEqual(serverProcesses(home.dataDir).length, 0, 'the server still runs');
  const { url } = JSON.parse(fs.readFileSync(path.join(home.dataDir, 'runtime.json'), 'utf8'));
  const res = await fetch(new URL('/beacon/test/probe', url));
  assert.equal(res.status, 204, app.output());
}

async function closes(app, win) {
  closeWindow(win);
  assert.deepEqual(await exitWithin(app), { code: 0, signal: null }, app.output());
}

test('an ended web process is replaced and the page runs again; ended again soon, the start page says so', async (t) => {
  const { home, app, win } = await start(t, 'live');
  await until(home, 'the page to report', () => lives(home).length === 1);

  const first = endWebProcess(app);
  await until(home, 'the page to report again', () => lives(home).length === 2);
  const [a, b] = lives(home);
  assert.notEqual(a.doc, b.doc, 'a new document reports');
  assert.ok(webProcesses(app).every((pid) => !first.includes(pid)), 'a new web process shows it');

  endWebProcess(app);
  await stoppedMessageShows(home, win, 'ended-twice');
  // The start page shows, so a further load of the server's page would have reported by now.
  assert.equal(lives(home).length, 2, 'the page was not loaded a third time');
  assert.equal(requests(home).filter((u) => u === '/').length, 2);
  await serverStillAnswers(home, app);
  await closes(app, win);
});

// A redirect to a file: address ends WebKitGTK's web process on this platform.
test('a web process ended by a redirect is replaced and the page that was shown runs again', async (t) => {
  const { home, app, win } = await start(t, 'crash');
  await until(home, 'the page to report twice', () => lives(home).length === 2);
  const [a, b] = lives(home);
  assert.notEqual(a.doc, b.doc);
  assert.deepEqual(requests(home).filter((u) => u === '/go/file'), ['/go/file']);
  await serverStillAnswers(home, app);
  await closes(app, win);
});

test('a page that ends the web process each time it loads gets the message, not a loop', async (t) => {
  const { home, app, win } = await start(t, 'crash-always');
  await stoppedMessageShows(home, win, 'crash-always');
  assert.equal(lives(home).length, 2, 'loaded once more after the first end, not again');
  assert.deepEqual(requests(home).filter((u) => u === '/go/file'), ['/go/file', '/go/file']);
  await serverStillAnswers(home, app);
  await closes(app, win);
});

// WebKit turns these away itself, or the guard does; data: and about: other than
// about:blank are not in the table: WebKitGTK commits an empty document for
// such a redirect before it reports anything.
test('a refused redirect leaves the page document running and shows nothing', async (t) => {
  const other = await startOther();
  t.after(() => other.close());
  const targets = ['javascript', 'asset', 'ftp', 'other'];
  const { home, app, win } = await start(t, 'redirects', {
    REC_OTHER_PORT: String(other.port), REC_TARGETS: targets.join(','),
  });
  await until(home, 'the page to go through every redirect', () => reports(home).some((r) => r.what === 'done'));
  const seen = requests(home);
  for (const name of targets) assert.ok(seen.includes(`/go/${name}`), `the window followed /go/${name}`);
  const docs = reports(home).filter((r) => r.what !== 'test');
  assert.deepEqual(docs.map((r) => r.what), ['live', ...targets.map((n) => `after-${n}`), 'done']);
  assert.deepEqual([...new Set(docs.map((r) => r.doc))], [docs[0].doc], 'one document ran throughout');

  const shot = shotPath('recovery-refused-redirects.png');
  assert.ok(pixelsNear(colourCounts(screenshot(shot, win)), FIXTURE_BG, 10) > 0.8 * 1440 * 800,
    'the page is still on screen');
  assert.deepEqual(other.connections.filter((c) => c.first !== ''), [], 'the other server received nothing');
  await closes(app, win);
});

function xdotool(...args) {
  return execFileSync('xdotool', args.map(String), { encoding: 'utf8' });
}

/** The text of the screen around the pointer, where a context menu opens, enlarged for OCR. */
function textAtPointer(shot) {
  const at = Object.fromEntries(xdotool('getmouselocation', '--shell').trim().split('\n').map((l) => l.split('=')));
  screenshot(shot);
  const near = `${shot}.near.png`;
  execFileSync('convert', [shot, '-crop', `700x600+${Math.max(0, at.X - 50)}+${Math.max(0, at.Y - 50)}`, '+repage',
    '-resize', '300%', near]);
  return readText(near) || '';
}

test('the page\'s context menu offers nothing that loads, downloads or opens', async (t) => {
  const other = await startOther();
  t.after(() => other.close());
  const { home, app, win } = await start(t, 'menu', { REC_OTHER_PORT: String(other.port) });
  await until(home, 'the page to report', () => lives(home).length === 1);

  // Right-click on the link, read the menu, then choose each of its items in turn.
  const shot = shotPath('recovery-context-menu.png');
  let text = '';
  xdotool('mousemove', '--window', win, 300, 300, 'click', 3);
  await until(home, 'the context menu to show', () => {
    text = textAtPointer(shot);
    return /Copy Link/.test(text);
  });
  for (const absent of [/Open Link/, /New Window/, /Download/, /Save/, /Inspect/, /Reload/, /Back/]) {
    assert.doesNotMatch(text, absent, `the menu read:\n${text}`);
  }
  xdotool('key', 'Escape');
  // Each menu that shows comes after the choice made in the one before; the last one
  // shows after the last choice.
  for (let item = 1; item <= 5; item++) {
    xdotool('mousemove', '--window', win, 300, 300, 'click', 3);
    await until(home, 'the context menu to show', () => /Copy Link/.test(textAtPointer(shot)));
    if (item === 5) break;
    for (let i = 0; i < item; i++) xdotool('key', 'Down');
    xdotool('key', 'Return');
  }
  xdotool('key', 'Escape');
  assert.equal(lives(home).length, 1, 'the page was not loaded again');
  assert.deepEqual(other.connections.filter((c) => c.first !== ''), [], 'the other host received nothing');
  await closes(app, win);
});
