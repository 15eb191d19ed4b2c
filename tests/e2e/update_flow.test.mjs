// A whole update from outside: the program built with the local test endpoint
// and test key runs from a bundle in a temporary folder, the endpoint serves
// releases made by scripts/release.sh, and the dialogs are answered with keys.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  requireDisplay, launch, waitFor, exitWithin, serverLog, sourceDir, buildDir, screenshot, readText, shotPath,
} from './lib/vantorel.mjs';
import {
  e2eDir, e2eConfig, packageBundle, makeRelease, makeKey, bundleVersion, startEndpoint,
  privateTmpWrapper, processesOf, processesWithHome, alive, windowsTitled, lookUpTitled, waitForTitled, pressKeys,
  clickAndType, dataDirOf, sleepingThreads, threadEnded,
} from './lib/update.mjs';

const CHECK_DELAY_MS = 12000;
const NOTES = '\n  Faster start.\n\nSecond line.\n\n';
const appDir = path.join(sourceDir, 'tests/e2e/fixtures/update');

requireDisplay();
const config = e2eConfig();
const wrapper = privateTmpWrapper();
// Below the build folder, not /tmp: the launches may get a private /tmp.
fs.mkdirSync(e2eDir, { recursive: true });
const root = fs.mkdtempSync(path.join(e2eDir, 'run-'));
const base = `http://127.0.0.1:${config.port}`;

// The bundle every test starts from, and the releases the endpoint may offer.
const pristine = packageBundle(path.join(root, 'v0.2.0'), '0.2.0');
const newer = packageBundle(path.join(root, 'v0.2.1'), '0.2.1');
const good = makeRelease(newer, path.join(root, 'good'), {
  version: '0.2.1', url: `${base}/good/Vantorel.app.tar.gz`, secretKey: config.secretKey, notes: NOTES,
});
const otherKey = makeKey(root, 'other');
const badSignature = makeRelease(newer, path.join(root, 'bad-signature'), {
  version: '0.2.1', url: `${base}/bad-signature/Vantorel.app.tar.gz`, secretKey: otherKey,
});
// Signed with the right key, but holding a link that leads out of the bundle:
// the install refuses it before anything is replaced.
const escaping = packageBundle(path.join(root, 'v0.2.1-escaping'), '0.2.1');
fs.symlinkSync('../../../../../../etc', path.join(escaping, 'Contents/Resources/escape'));
const badInstall = makeRelease(escaping, path.join(root, 'bad-install'), {
  version: '0.2.1', url: `${base}/bad-install/Vantorel.app.tar.gz`, secretKey: config.secretKey,
});

async function serve(endpoint, release, prefix) {
  endpoint.routes = {
    '/latest.json': release.manifest,
    [`/${prefix}/Vantorel.app.tar.gz`]: release.archive,
  };
  endpoint.requests = [];
  await endpoint.settled();
}

let homes = 0;
/** A temporary home with its own copy of the 0.2.0 bundle. */
function makeHome() {
  const home = path.join(root, `home-${++homes}`);
  const dataHome = path.join(home, 'data');
  fs.mkdirSync(dataHome, { recursive: true });
  const bundle = path.join(home, 'Applications', 'Vantorel.app');
  fs.mkdirSync(path.dirname(bundle));
  copyBundle(pristine, bundle);
  return {
    home, dataHome, bundle,
    exe: path.join(bundle, 'Contents/MacOS/vantorel'),
    // What the launcher becomes once nobody else runs: what /proc shows.
    program: path.join(bundle, 'Contents/MacOS/vantorel-shell'),
    dataDir: dataDirOf(dataHome),
    stamp: path.join(dataDirOf(dataHome), 'last-update-check'),
  };
}

function copyBundle(from, to) {
  fs.cpSync(from, to, { recursive: true, verbatimSymlinks: true, preserveTimestamps: true });
}

/** Starts the bundle's program; resolves once its window "Vantorel" is up. */
async function start(h, { noUpdateCheck = false, tmpdir } = {}) {
  const env = {};
  for (const [k, v] of Object.entries(process.env)) if (!k.startsWith('VT_')) env[k] = v;
  Object.assign(env, { HOME: h.home, XDG_DATA_HOME: h.dataHome });
  if (tmpdir) env.TMPDIR = tmpdir;
  if (noUpdateCheck) env.VT_NO_UPDATE_CHECK = '';
  const before = new Set(processesOf(h.program));
  const startedAt = Date.now();
  const app = launch({ command: [...wrapper, h.exe], args: ['--vt-dir', appDir], env, cwd: h.home });
  const pid = await waitFor(() => {
    if (app.proc.exitCode !== null) {
      throw new Error(`Vantorel ended with ${app.proc.exitCode} before its window appeared; another copy ` +
        `on this machine may have taken the hand-over (single-instance socket in /tmp): ${app.output()}`);
    }
    return processesOf(h.program).find((p) => !before.has(p));
  }, { what: 'the program to start' });
  // The update check's thread, caught while it waits out its delay (with the
  // server's start, which may pause between its tries too): once these have
  // ended, the check is over and nothing more comes of it.
  const sleepers = noUpdateCheck ? [] : await waitFor(() => {
    const sleeping = sleepingThreads(pid);
    return sleeping.length > 0 && sleeping;
  }, { timeoutMs: CHECK_DELAY_MS, intervalMs: 20, what: `the update check of ${pid} to wait out its delay` });
  const window = await waitForTitled(pid, 'Vantorel', 20000);
  return { app, pid, window, startedAt, sleepers };
}

/** Waits until the update check of a run has ended. */
function checkOver(run, timeoutMs = CHECK_DELAY_MS + 20000) {
  return waitFor(() => run.sleepers.every((tid) => threadEnded(run.pid, tid)), {
    timeoutMs, what: `the update check of ${run.pid} to end (threads ${run.sleepers})`,
  });
}

/** The pid runtime.json names, once the server of the data folder answers. */
async function serverPid(h, { not } = {}) {
  return waitFor(() => {
    try {
      const info = JSON.parse(fs.readFileSync(path.join(h.dataDir, 'runtime.json'), 'utf8'));
      return info.pid !== not && alive(info.pid) && serverLog(h.dataDir).includes(`listening on ${info.url}`)
        ? info.pid : null;
    } catch {
      return null;
    }
  }, { timeoutMs: 20000, what: 'the local server to run' });
}

/** Closes a running instance by signal and expects status 0. */
async function stop(run) {
  process.kill(run.pid, 'SIGTERM');
  const end = await exitWithin(run.app);
  assert.deepEqual(end, { code: 0, signal: null }, run.app.output());
}

async function cleanUp(h) {
  for (const pid of processesWithHome(h.home)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {}
  }
  await waitFor(() => processesWithHome(h.home).length === 0, { timeoutMs: 5000, what: 'the test processes to end' });
}

/** The text a person reads in a window, when OCR is at hand. */
function textOf(id, name) {
  const text = readText(screenshot(shotPath(name), id));
  return text === null ? null : text.replace(/\s+/g, ' ');
}

// Only the update module needs these; the window program maps them once a check runs.
const UPDATE_LIBRARIES = ['libcurl', 'libsodium', 'libarchive', 'libplist'];

/** Which of UPDATE_LIBRARIES process `pid` has mapped. */
function updateLibrariesMapped(pid) {
  const maps = fs.readFileSync(`/proc/${pid}/maps`, 'utf8');
  return UPDATE_LIBRARIES.filter((name) => maps.includes(`/${name}`));
}

/** Inodes of the files process `pid` has mapped. */
function mappedInodes(pid) {
  const inodes = new Set();
  for (const line of fs.readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n')) {
    const inode = Number(line.split(/\s+/)[4]);
    if (inode) inodes.add(inode);
  }
  return inodes;
}

// The update module as another build has it: the same code, another build identity.
const OTHER_BUILD_MODULE = path.join(buildDir, 'other-build', 'vantorel-update.so');

/** Puts the other build's module at the bundle's module path as an install would: by rename. */
function putOtherBuildModule(h) {
  const target = path.join(path.dirname(h.program), 'vantorel-update.so');
  const incoming = `${target}.incoming`;
  fs.copyFileSync(OTHER_BUILD_MODULE, incoming);
  fs.renameSync(incoming, target);
  return fs.statSync(target).ino;
}

function stampTime(h) {
  const text = fs.readFileSync(h.stamp, 'utf8');
  assert.match(text, /^[1-9][0-9]*$/, 'the stamp holds only decimal digits');
  return Number(text);
}

let endpoint;
test.before(async () => {
  endpoint = await startEndpoint(config.port);
});
test.after(async () => {
  if (endpoint) await endpoint.close();
  fs.rmSync(root, { recursive: true, force: true });
});

test('accepted: server stopped, bundle replaced by 0.2.1, new instance with its own server', async (t) => {
  const h = makeHome();
  t.after(() => cleanUp(h));
  await serve(endpoint, good, 'good');
  // The user's own folders whose names merely look like an install's.
  const tmpdir = path.join(h.home, 'tmp');
  const mine = [path.join(path.dirname(h.bundle), 'bundle-backup-mine'), path.join(tmpdir, 'bundle-download-notes')];
  for (const folder of mine) {
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'notes.txt'), 'mine');
  }
  const run = await start(h, { tmpdir });
  const firstServer = await serverPid(h);
  const mappedAtStart = updateLibrariesMapped(run.pid);
  // Read less than the check's delay after the launch began: before the check.
  const readAfter = Date.now() - run.startedAt;
  assert.ok(readAfter < CHECK_DELAY_MS, `the start took ${readAfter} ms, longer than the check's delay`);
  assert.deepEqual(mappedAtStart, [], 'the start maps none of the update libraries');

  const question = await waitForTitled(run.pid, 'Update available', CHECK_DELAY_MS + 20000);
  const questionSeenAt = Date.now();
  assert.deepEqual(updateLibrariesMapped(run.pid), UPDATE_LIBRARIES, 'the check loaded the update module');
  const shownAfter = questionSeenAt - run.startedAt;
  assert.ok(shownAfter >= CHECK_DELAY_MS, `question shown ${shownAfter} ms after the start`);
  assert.ok(endpoint.requests[0].time - run.startedAt >= CHECK_DELAY_MS, 'the check waits 12 s');
  assert.deepEqual(endpoint.requests.map((r) => [r.url, r.accept]), [['/latest.json', 'application/json']]);
  // The stamp is written once the answer came and before the question is shown:
  // between the request's arrival and the moment the question was seen.
  const stamped = stampTime(h);
  const [from, to] = [Math.floor(endpoint.requests[0].time / 1000), Math.floor(questionSeenAt / 1000)];
  assert.ok(stamped >= from && stamped <= to, `stamp ${stamped} holds the time of the check (${from} to ${to})`);

  const text = textOf(question, 'update-question.png');
  if (text === null) t.diagnostic('tesseract missing: the question text was not read');
  else {
    assert.match(text, /Vantorel 0\.2\.1 is available \(you have 0\.2\.0\)\./, text);
    assert.match(text, /Faster start\. Second line\./, text);
    assert.match(text, /Later.*Install and restart/, text);
  }

  // The window stays usable while the question is open, and the server keeps serving.
  clickAndType(run.window, 700, 450, 'k');
  await waitFor(() => serverLog(h.dataDir).includes('GET /key/k'), {
    timeoutMs: 5000, what: 'the page to get a key while the question is open',
  });
  assert.ok(alive(firstServer));

  pressKeys(question, 'Return');
  const end = await exitWithin(run.app, 30000);
  assert.deepEqual(end, { code: 0, signal: null }, `the old process ends with 0: ${run.app.output()}`);
  assert.ok(!alive(firstServer), 'the old server child was stopped');
  assert.equal(bundleVersion(h.bundle), '0.2.1', 'the bundle is the release now');
  assert.deepEqual(endpoint.requests.map((r) => [r.url, r.accept]), [
    ['/latest.json', 'application/json'],
    ['/good/Vantorel.app.tar.gz', 'application/octet-stream'],
  ]);
  assert.deepEqual(fs.readdirSync(path.dirname(h.bundle)).sort(), ['Vantorel.app', 'bundle-backup-mine'],
    "nothing left beside the bundle, and the user's folder kept");
  assert.deepEqual(fs.readdirSync(tmpdir).filter((n) => n.startsWith('bundle-')), ['bundle-download-notes'],
    "no install folder left in TMPDIR, and the user's folder kept");
  for (const folder of mine) assert.equal(fs.readFileSync(path.join(folder, 'notes.txt'), 'utf8'), 'mine', folder);

  // The new instance runs from the replaced bundle and starts its own server.
  const newPid = await waitFor(() => processesOf(h.program).find((p) => p !== run.pid), {
    timeoutMs: 20000, what: 'a new instance from the bundle',
  });
  await waitForTitled(newPid, 'Vantorel', 20000);
  const newServer = await serverPid(h, { not: firstServer });
  assert.notEqual(newServer, firstServer);
  assert.equal(fs.readlinkSync(`/proc/${newPid}/exe`), h.program);
  assert.equal(stampTime(h), stamped, 'the new instance did not stamp again');
  process.kill(newPid, 'SIGTERM');
  await waitFor(() => !alive(newPid) && !alive(newServer), { timeoutMs: 10000, what: 'the new instance to end' });
});

test('"Later": the stamp is written, nothing else; a start within 20 hours asks nothing', async (t) => {
  const h = makeHome();
  t.after(() => cleanUp(h));
  await serve(endpoint, good, 'good');
  const run = await start(h);
  const server = await serverPid(h);
  const question = await waitForTitled(run.pid, 'Update available', CHECK_DELAY_MS + 20000);
  const stamped = stampTime(h);

  // "Later" is the button after the default one in the keyboard order.
  pressKeys(question, 'Tab', 'space');
  await waitFor(async () => (await lookUpTitled(run.pid, 'Update available')).length === 0, {
    timeoutMs: 5000, what: 'the question to close',
  });
  await checkOver(run);
  assert.deepEqual(endpoint.requests.map((r) => r.url), ['/latest.json'], 'nothing was downloaded');
  assert.equal(stampTime(h), stamped);
  assert.ok(alive(run.pid) && alive(server), 'Vantorel and its server run on');
  assert.equal(bundleVersion(h.bundle), '0.2.0');
  await stop(run);

  endpoint.requests = [];
  const again = await start(h);
  await checkOver(again);
  assert.deepEqual(endpoint.requests, [], 'no check within 20 hours of the last');
  assert.deepEqual(windowsTitled(again.pid, 'Update available'), []);
  assert.equal(stampTime(h), stamped);
  await stop(again);
});

test('bad signature: download-failed warning, the server runs on, no restart', async (t) => {
  const h = makeHome();
  t.after(() => cleanUp(h));
  await serve(endpoint, badSignature, 'bad-signature');
  const run = await start(h);
  const server = await serverPid(h);
  const question = await waitForTitled(run.pid, 'Update available', CHECK_DELAY_MS + 20000);
  pressKeys(question, 'Return');

  const warning = await waitForTitled(run.pid, 'Update', 20000);
  assert.deepEqual(endpoint.requests.map((r) => r.url), ['/latest.json', '/bad-signature/Vantorel.app.tar.gz']);
  assert.ok(alive(server), 'the server was not stopped');
  const text = textOf(warning, 'update-download-failed.png');
  if (text !== null) {
    assert.match(text, /The update could not be downloaded\. Nothing was changed\. You can try again later\./, text);
  }
  pressKeys(warning, 'Return');
  await waitFor(async () => (await lookUpTitled(run.pid, 'Update')).length === 0, {
    timeoutMs: 5000, what: 'the warning to close',
  });
  await checkOver(run);
  assert.ok(alive(run.pid) && alive(server), 'no restart: Vantorel and its server run on');
  assert.deepEqual(processesOf(h.program), [run.pid], 'no second instance');
  assert.equal(bundleVersion(h.bundle), '0.2.0', 'the bundle is unchanged');
  await stop(run);
});

test('failed install: install-failed warning, then the unchanged bundle starts again', async (t) => {
  const h = makeHome();
  t.after(() => cleanUp(h));
  await serve(endpoint, badInstall, 'bad-install');
  const run = await start(h);
  const firstServer = await serverPid(h);
  const question = await waitForTitled(run.pid, 'Update available', CHECK_DELAY_MS + 20000);
  pressKeys(question, 'Return');

  const warning = await waitForTitled(run.pid, 'Update', 30000);
  assert.ok(!alive(firstServer), 'the server was stopped before the install');
  assert.equal(bundleVersion(h.bundle), '0.2.0', 'the bundle is unchanged');
  assert.ok(!fs.existsSync(path.join(h.bundle, 'Contents/Resources/escape')));
  const text = textOf(warning, 'update-install-failed.png');
  if (text !== null) {
    assert.match(text, /The update could not be installed\. Nothing was changed\. Vantorel will open again\./, text);
  }
  assert.deepEqual(processesOf(h.program), [run.pid], 'no restart before the warning is closed');

  pressKeys(warning, 'Return');
  const end = await exitWithin(run.app, 30000);
  assert.deepEqual(end, { code: 0, signal: null }, run.app.output());
  const newPid = await waitFor(() => processesOf(h.program).find((p) => p !== run.pid), {
    timeoutMs: 20000, what: 'a new instance from the unchanged bundle',
  });
  await waitForTitled(newPid, 'Vantorel', 20000);
  const newServer = await serverPid(h, { not: firstServer });
  assert.equal(bundleVersion(h.bundle), '0.2.0');
  assert.deepEqual(fs.readdirSync(path.dirname(h.bundle)), ['Vantorel.app'], 'nothing left beside the bundle');
  process.kill(newPid, 'SIGTERM');
  await waitFor(() => !alive(newPid) && !alive(newServer), { timeoutMs: 10000, what: 'the new instance to end' });
});

test('endpoint unreachable: nothing shown, no stamp; the next start checks again', async (t) => {
  const h = makeHome();
  t.after(() => cleanUp(h));
  await endpoint.close();
  try {
    const run = await start(h);
    await serverPid(h);
    await checkOver(run);
    assert.deepEqual(windowsTitled(run.pid, 'Update available'), []);
    assert.deepEqual(windowsTitled(run.pid, 'Update'), []);
    assert.ok(fs.existsSync(h.dataDir) && !fs.existsSync(h.stamp), 'no stamp after a failed check');
    await stop(run);
  } finally {
    endpoint = await startEndpoint(config.port);
  }

  // Reachable now, with no update (204): checked at once, stamped, nothing shown.
  endpoint.routes = { '/latest.json': 204 };
  await endpoint.settled();
  const run = await start(h);
  await waitFor(() => fs.existsSync(h.stamp), { timeoutMs: CHECK_DELAY_MS + 15000, what: 'the stamp' });
  await checkOver(run);
  assert.deepEqual(endpoint.requests.map((r) => r.url), ['/latest.json']);
  assert.deepEqual(windowsTitled(run.pid, 'Update available'), []);
  await stop(run);
});

test('VT_NO_UPDATE_CHECK set, even empty: the endpoint receives no request', async (t) => {
  const h = makeHome();
  t.after(() => cleanUp(h));
  await serve(endpoint, good, 'good');
  const run = await start(h, { noUpdateCheck: true });
  // A check would be scheduled before the server is started, and would then
  // sleep out its delay: once what sleeps now (the server's start pausing
  // between its tries) has ended, no check waits and none will come.
  await serverPid(h);
  const sleeping = sleepingThreads(run.pid);
  await waitFor(() => sleeping.every((tid) => threadEnded(run.pid, tid)), {
    timeoutMs: CHECK_DELAY_MS + 20000, what: `the sleeping threads ${sleeping} of ${run.pid} to end`,
  });
  assert.deepEqual(sleepingThreads(run.pid), [], 'no update check waits out its delay');
  assert.deepEqual(endpoint.requests, []);
  assert.deepEqual(windowsTitled(run.pid, 'Update available'), []);
  assert.ok(!fs.existsSync(h.stamp));
  await stop(run);
});

test('another build\'s module put in place after the start: the check uses the program\'s own', async (t) => {
  const h = makeHome();
  t.after(() => cleanUp(h));
  await serve(endpoint, good, 'good');
  const own = fs.statSync(path.join(path.dirname(h.program), 'vantorel-update.so')).ino;
  const run = await start(h);
  await serverPid(h);
  assert.ok(Date.now() - run.startedAt < CHECK_DELAY_MS, 'still before the check');
  const other = putOtherBuildModule(h);
  assert.notEqual(other, own);

  // The check runs through to the question with the module that was there at the start.
  const question = await waitForTitled(run.pid, 'Update available', CHECK_DELAY_MS + 20000);
  const inodes = mappedInodes(run.pid);
  assert.ok(inodes.has(own), 'the module of the program\'s own build is loaded');
  assert.ok(!inodes.has(other), 'the other build\'s module is not loaded');
  pressKeys(question, 'Tab', 'space');
  await waitFor(() => windowsTitled(run.pid, 'Update available').length === 0, {
    timeoutMs: 5000, what: 'the question to close',
  });
  await stop(run);
  assert.doesNotMatch(run.app.output(), /update check skipped/);
});

test('another build\'s module there from the start: the check is skipped with one line, no request', async (t) => {
  const h = makeHome();
  t.after(() => cleanUp(h));
  await serve(endpoint, good, 'good');
  putOtherBuildModule(h);
  const run = await start(h);
  await serverPid(h);
  const skipped = /vantorel: update check skipped: update module \S+ \(opened at start\) is of another build \(build another-build, this program is build [0-9a-f]+\)\n/;
  await waitFor(() => skipped.test(run.app.output()), {
    timeoutMs: CHECK_DELAY_MS + 20000, what: 'the line that the check is skipped',
  });
  const lines = run.app.output().split('\n').filter((l) => l.includes('update check skipped'));
  assert.equal(lines.length, 1, run.app.output());
  assert.deepEqual(endpoint.requests, [], 'the endpoint was not asked');
  assert.deepEqual(windowsTitled(run.pid, 'Update available'), []);
  assert.ok(!fs.existsSync(h.stamp), 'no stamp: the next start checks again');
  await stop(run);
});
