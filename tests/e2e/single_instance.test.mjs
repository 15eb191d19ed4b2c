// Second launches under a real X server with a window manager (openbox), so
// that minimising, WM_STATE and the active window behave as on a desktop.
// The tests share the one socket path, so they run one after another.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { listWindowsNow } from './lib/vantorel.mjs';

const BIN = process.env.VANTOREL_BIN;
const SOURCE_DIR = process.env.VT_SOURCE_DIR;
const SOCKET = '/tmp/com_quellwick_vantorel_si.sock';
const HELLO_DIR = SOURCE_DIR && path.join(SOURCE_DIR, 'examples', 'hello');

let tmp;
let env;
let xvfb;
let wm;
const running = new Set();

function run(cmd, args) {
  return execFileSync(cmd, args, { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

function tryRun(cmd, args) {
  try {
    return run(cmd, args);
  } catch {
    return '';
  }
}

async function waitFor(what, probe, ms = 10000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const v = probe();
    if (v) return v;
    await sleep(50);
  }
  throw new Error(`timed out after ${ms} ms waiting for ${what}`);
}

/// Which socket file is at the path, or null. The inode number alone is not
/// enough: ext4 hands a freed inode number to the next file at once.
function socketIno() {
  try {
    const st = fs.lstatSync(SOCKET, { bigint: true });
    return st.isSocket() ? `${st.ino}:${st.ctimeNs}` : null;
  } catch {
    return null;
  }
}

/// Starts the program; `exited` resolves with its status and run time.
function launch(extraEnv = {}, bin = BIN) {
  const started = performance.now();
  const child = spawn(bin, [], {
    env: { ...env, ...extraEnv },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  // 'exit' may come before the last of standard error has been read.
  const stderrRead = new Promise((resolve) => child.stderr.on('close', () => resolve(stderr)));
  const app = { child, pid: child.pid, running: true, stderrRead };
  app.exited = new Promise((resolve) =>
    child.on('exit', (code, signal) => {
      app.running = false;
      running.delete(app);
      resolve({ code, signal, ms: performance.now() - started, stderr });
    }),
  );
  running.add(app);
  return app;
}

async function stop(app) {
  if (!app.running) return app.exited;
  app.child.kill('SIGTERM');
  const done = await Promise.race([app.exited, sleep(15000).then(() => null)]);
  if (done) return done;
  app.child.kill('SIGKILL');
  return app.exited;
}

function wmState(win) {
  const m = /window state: (\w+)/.exec(tryRun('xprop', ['-id', String(win), 'WM_STATE']));
  return m ? m[1] : null;
}

/// Top-level windows of the process that the window manager manages (its
/// client list; GTK's hidden leader window is not among them).
function managedWindows(pid) {
  return listWindowsNow({ env })
    .filter((w) => w.pid === pid)
    .map((w) => Number(w.id));
}

function activeWindow() {
  const m = /# (0x[0-9a-f]+)/.exec(tryRun('xprop', ['-root', '_NET_ACTIVE_WINDOW']));
  return m ? Number(m[1]) : null;
}

function parseIds(line) {
  return (line.match(/0x[0-9a-f]+/g) || []).map(Number);
}

/// Starts a copy that must become the first copy: it listens (a socket newer
/// than `oldIno`) and shows its window.
async function startFirst(extraEnv = {}, oldIno = null) {
  const app = launch(extraEnv);
  await waitFor('the single-instance socket', () => {
    const ino = socketIno();
    return ino !== null && ino !== oldIno;
  });
  const [win] = await waitFor('window "main"', () => {
    if (!app.running) throw new Error('the first copy ended early');
    const w = managedWindows(app.pid);
    return w.length ? w : null;
  });
  await waitFor('the window to be shown', () => wmState(win) === 'Normal');
  app.win = win;
  return app;
}

async function stopAll() {
  for (const app of [...running]) await stop(app);
}

/// A second copy must end quickly: about half a second on an idle machine; the
/// bound leaves room for a loaded one. A copy that does not hand over never ends.
const HAND_OVER_MS = 5000;

/// Launches a copy that should hand over; its result, or null when it is
/// still running after the bound (then afterEach stops it).
async function launchSecond(extraEnv = {}) {
  const app = launch(extraEnv);
  return Promise.race([app.exited, sleep(HAND_OVER_MS).then(() => null)]);
}

function assertHandedOver(t, result) {
  assert.ok(result, `the second copy was still running after ${HAND_OVER_MS} ms`);
  assert.equal(result.code, 0, result.stderr);
  t.diagnostic(`second copy ended after ${Math.round(result.ms)} ms`);
  assert.ok(result.ms < HAND_OVER_MS, `the second copy took ${Math.round(result.ms)} ms`);
}

async function minimise(win) {
  run('xdotool', ['windowminimize', String(win)]);
  await waitFor('the window to be minimised', () => wmState(win) === 'Iconic');
}

function serverStarts() {
  const log = path.join(env.XDG_DATA_HOME, 'com.quellwick.vantorel', 'server.log');
  try {
    return (fs.readFileSync(log, 'utf8').match(/^listening on /gm) || []).length;
  } catch {
    return 0;
  }
}

describe('second launch', { concurrency: false }, () => {
  before(async () => {
    assert.ok(BIN, 'VANTOREL_BIN names the program under test');
    tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-si-e2e-'));
    fs.mkdirSync(path.join(tmp, 'empty'));
    // Xvfb picks a display nobody uses and writes its number once it takes clients.
    // -noreset: a server resetting after its last client left refuses a client starting then.
    xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-noreset'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    let displayNumber = '';
    xvfb.stdio[3].on('data', (d) => (displayNumber += d));
    await waitFor('Xvfb', () => {
      assert.equal(xvfb.exitCode, null, 'Xvfb ended');
      return displayNumber.includes('\n');
    });
    env = {
      PATH: process.env.PATH,
      DISPLAY: `:${displayNumber.trim()}`,
      HOME: tmp,
      XDG_DATA_HOME: path.join(tmp, 'data'),
      XDG_CONFIG_HOME: path.join(tmp, 'config'),
      XDG_CACHE_HOME: path.join(tmp, 'cache'),
      XDG_RUNTIME_DIR: tmp,
      VT_NO_UPDATE_CHECK: '1',
      // No server.js here: the window stays on the start page and no server runs.
      VT_DIR: path.join(tmp, 'empty'),
    };
    wm = spawn('openbox', [], { env, stdio: 'ignore' });
    await waitFor('the window manager', () =>
      tryRun('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']).includes('window id'),
    );
    // A socket left by an earlier killed run is stale; a live one belongs to
    // a copy these tests must not disturb.
    if (socketIno() !== null) {
      const live = await new Promise((resolve) => {
        const c = net.createConnection(SOCKET);
        c.on('connect', () => (c.destroy(), resolve(true)));
        c.on('error', () => resolve(false));
      });
      assert.ok(!live, `a running copy already listens at ${SOCKET}`);
      fs.unlinkSync(SOCKET);
    }
  });

  afterEach(stopAll);

  after(async () => {
    await stopAll();
    wm?.kill();
    xvfb?.kill();
    if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
  });

  test('a second launch exits 0 at once, opens no window, starts no server and restores the first window', async (t) => {
    assert.ok(HELLO_DIR && fs.existsSync(path.join(HELLO_DIR, 'server.js')));
    const first = await startFirst({ VT_DIR: HELLO_DIR });
    await waitFor('the first copy\'s server', () => serverStarts() === 1, 30000);
    await minimise(first.win);

    // Every client list the window manager publishes while the second copy
    // runs, and a mark this test sets on the root window afterwards: the X
    // server reports changes in order, so once the mark shows, so has every
    // client list before it.
    // xprop watches only properties that exist when it starts.
    run('xprop', ['-root', '-f', '_VT_TEST_MARK', '8s', '-set', '_VT_TEST_MARK', 'before']);
    const spy = spawn('xprop', ['-root', '-spy', '_NET_CLIENT_LIST', '_VT_TEST_MARK'], { env });
    let lists = '';
    spy.stdout.on('data', (d) => (lists += d));
    await waitFor('the client list spy', () => lists.includes('_NET_CLIENT_LIST') && lists.includes('"before"'));

    assertHandedOver(t, await launchSecond({ VT_DIR: HELLO_DIR }));

    await waitFor('the first window to be restored', () => wmState(first.win) === 'Normal', 5000);
    await waitFor('the first window to be active', () => activeWindow() === first.win, 5000);
    run('xprop', ['-root', '-f', '_VT_TEST_MARK', '8s', '-set', '_VT_TEST_MARK', 'after']);
    await waitFor('the spy to see the mark', () => /_VT_TEST_MARK\S* = "after"/.test(lists));
    spy.kill();
    for (const line of lists.split('\n').filter((l) => l.startsWith('_NET_CLIENT_LIST'))) {
      assert.deepEqual(parseIds(line), [first.win], `another window was managed: ${line}`);
    }
    assert.equal(serverStarts(), 1, 'the second copy started a server');
    assert.ok(first.running);
    const end = await stop(first);
    assert.equal(end.code, 0, end.stderr);
  });

  test('a launch after the first copy was killed removes the stale socket and starts normally', async (t) => {
    const killed = await startFirst();
    killed.child.kill('SIGKILL');
    await killed.exited;
    const staleIno = socketIno();
    assert.notEqual(staleIno, null, 'a killed copy leaves its socket file');

    const next = await startFirst({}, staleIno);
    assert.ok(next.running, 'the new copy must not have handed over to the stale socket');
    // And it listens: a further launch hands over to it.
    assertHandedOver(t, await launchSecond());
    await stop(next);
  });

  test('a second launch before the window exists is received and does nothing', async (t) => {
    // Freeze a starting copy the moment its socket appears, before its window
    // is shown; the kernel queues the hand-over until it goes on.
    assert.equal(socketIno(), null);
    let frozen = null;
    for (let attempt = 0; attempt < 5 && !frozen; attempt++) {
      const app = launch();
      const deadline = Date.now() + 15000;
      while (socketIno() === null && app.running && Date.now() < deadline) {
        // busy wait: an await here could miss the short gap before the window
      }
      process.kill(app.pid, 'SIGSTOP');
      if (socketIno() !== null && managedWindows(app.pid).length === 0) {
        frozen = app;
      } else {
        process.kill(app.pid, 'SIGCONT');
        await stop(app);
      }
    }
    assert.ok(frozen, 'could not catch a copy between listening and showing its window');

    assertHandedOver(t, await launchSecond());

    process.kill(frozen.pid, 'SIGCONT');
    const [win] = await waitFor('window "main"', () => {
      const w = managedWindows(frozen.pid);
      return w.length ? w : null;
    });
    await waitFor('the window to be shown', () => wmState(win) === 'Normal');
    assert.ok(frozen.running);
    // The early message did not stop the listener.
    await minimise(win);
    assertHandedOver(t, await launchSecond());
    await waitFor('the window to be restored', () => wmState(win) === 'Normal', 5000);
    await stop(frozen);
  });

  test('a connection that never closes does not block a later hand-over', async (t) => {
    const first = await startFirst();
    await minimise(first.win);
    const idle = net.createConnection(SOCKET);
    await new Promise((resolve, reject) => {
      idle.on('connect', resolve);
      idle.on('error', reject);
    });
    idle.write('/somewhere\0\0never finished');

    assertHandedOver(t, await launchSecond());
    // Served once the idle sender's few seconds are up.
    await waitFor('the first window to be restored', () => wmState(first.win) === 'Normal', 10000);
    idle.destroy();
    await stop(first);
  });

  test('the socket file is gone after a normal exit', async (t) => {
    const first = await startFirst();
    // Close the window the way a user does, through the window manager; the
    // key may reach the window manager before it has focused the new window.
    let end = null;
    for (let i = 0; i < 5 && !end; i++) {
      run('xdotool', ['windowactivate', '--sync', String(first.win)]);
      run('xdotool', ['key', '--clearmodifiers', 'alt+F4']);
      end = await Promise.race([first.exited, sleep(3000).then(() => null)]);
    }
    assert.ok(end, 'closing the window did not end the program');
    assert.equal(end.code, 0, end.stderr);
    assert.equal(socketIno(), null, 'the socket file is still there');
    assert.ok(!fs.existsSync(SOCKET));
  });

  test('the launcher hands over without GTK or WebKit, and names the window program it cannot start', async () => {
    const needed = run('readelf', ['-d', BIN]);
    assert.match(needed, /\(NEEDED\)/);
    assert.doesNotMatch(needed, /libgtk|libgdk|libwebkit|libjavascriptcore|libglib/, needed);

    const alone = path.join(tmp, 'alone');
    fs.mkdirSync(alone);
    fs.copyFileSync(BIN, path.join(alone, 'vantorel'));
    fs.chmodSync(path.join(alone, 'vantorel'), 0o755);
    const app = launch({}, path.join(alone, 'vantorel'));
    const end = await Promise.race([app.exited, sleep(HAND_OVER_MS).then(() => null)]);
    assert.ok(end, 'the launcher did not end');
    assert.equal(end.code, 101);
    assert.equal(
      await app.stderrRead,
      `vantorel: cannot start ${alone}/vantorel-shell: No such file or directory (os error 2)\n`,
    );
    assert.equal(socketIno(), null, 'the launcher itself must not listen');
  });
});
