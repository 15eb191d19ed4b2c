// Page commands in the real window: the embedded start page may call the open
// commands; a page of the local server gets none, whatever it tries.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  requireDisplay, tempHome, launchEnv, launch, waitFor, exitWithin, cleanUp, buildDir,
} from './lib/vantorel.mjs';
import { hasOpenbox, startOpenbox } from './lib/openbox.mjs';

const refused = (key) => ({ answered: true, ok: false, error: `Command ${key} not allowed by ACL` });
// Answers that are not "allowed": refused, or none at all.
const notAllowed = (r) => !r.answered || (r.ok === false && / not allowed by ACL$/.test(r.error));

function runWindowCheck(args = [], program = path.join(buildDir, 'commands_window_check')) {
  return new Promise((resolve, reject) => {
    execFile(program, args, { timeout: 60000 }, (err, stdout, stderr) => {
      if (err) reject(new Error(`${err.message}\n${stderr}`));
      else resolve({ lines: stdout.trim().split('\n').map((l) => JSON.parse(l)), stderr });
    });
  });
}

test('the start page runs the open commands and is refused the rest', async () => {
  requireDisplay();
  const { lines, stderr } = await runWindowCheck();
  const [page, windows] = lines;
  assert.equal(page.url, 'vantorel://localhost', JSON.stringify(page));
  const ok = (value) => ({ ok: true, value });
  const err = (error) => ({ ok: false, error });
  const { 'plugin:window|inner_size': size, ...calls } = page.calls;
  assert.equal(size.ok, true, JSON.stringify(size));
  assert.ok(size.value.width > 0 && size.value.height > 0, JSON.stringify(size));
  assert.deepEqual(calls, {
    'plugin:window|title': ok('Vantorel'),
    'plugin:app|name': ok('Vantorel'),
    'plugin:app|version': ok('0.2.0'),
    'plugin:app|identifier': ok('com.quellwick.vantorel'),
    'plugin:app|shell_version': ok('0.2.0'),
    'plugin:window|is_visible': ok(true),
    'plugin:path|basename': ok('b.txt'),
    'plugin:path|join': ok('b'),
    'plugin:window|set_title': err('Command plugin:window|set_title not allowed by ACL'),
    'plugin:window|start_dragging': err('Command plugin:window|start_dragging not allowed by ACL'),
    'plugin:webview|print': err('Command plugin:webview|print not allowed by ACL'),
    'plugin:app|exit': err('Command plugin:app|exit not allowed by ACL'),
    'plugin:window|titel': err('Command plugin:window|titel not allowed by ACL'),
    'plugin:tray|new': err('plugin tray not found'),
    'plugin:resources|close': err('command close needs a number "rid"'),
    'plugin:resources|close 7': err('resource id 7 is not open'),
    'plugin:webview|internal_toggle_devtools': err('the developer tools are switched off in this window'),
    // A NUL in the key comes back with what follows it.
    'plugin:window|ti\u0000tle': err('Command plugin:window|ti\u0000tle not allowed by ACL'),
    'greet\u0000more': err('Command greet\u0000more not found'),
    'plugin:dialog|message': err('Command plugin:dialog|message not allowed by ACL'),
    'plugin:updater|download_and_install': err('Command plugin:updater|download_and_install not allowed by ACL'),
    greet: err('Command greet not found'),
  });
  assert.equal(page.alert, 'undefined');
  assert.deepEqual(page.confirm, err('Command plugin:dialog|message not allowed by ACL'));
  assert.equal(page.listen.ok, true, JSON.stringify(page.listen));
  assert.deepEqual(page.event, ok({ event: 'vt-check', id: page.listen.value, payload: { n: 1 } }));
  assert.deepEqual(windows, { visible_windows: 1 }, 'alert and confirm opened no dialog');
  assert.equal(stderr, '');
});

test('a local page the window comes back to gets answers', async () => {
  requireDisplay();
  const { lines } = await runWindowCheck(['restore']);
  const { url, title } = lines[0];
  assert.deepEqual({ url, title }, { url: 'vantorel://localhost', title: { ok: true, value: 'Vantorel' } },
    JSON.stringify(lines[0]));
});

// The program leaves the developer tools off (see above); where a window allows
// them, the start page's call opens the inspector and a second call closes it.
test('the start page toggles the developer tools of a window that allows them', async () => {
  requireDisplay();
  const { lines } = await runWindowCheck(['devtools']);
  assert.deepEqual(lines, [
    { ok: true, value: null }, { inspector_open: true },
    { ok: true, value: null }, { inspector_open: false },
  ]);
});

// Every document numbers its callbacks from 1: an event reaches only the
// document that listened, and nothing once that document is left.
test('events reach the document that listened and no other', async () => {
  requireDisplay();
  const { lines } = await runWindowCheck(['events']);
  const out = lines[0];
  assert.equal(out.url, 'vantorel://localhost/?next', JSON.stringify(out));
  assert.deepEqual(out.callbacks, [1, 1, 1], 'each document has its own callback 1');
  assert.equal(typeof out.listen, 'number', JSON.stringify(out));
  assert.deepEqual(out.heard, ['frame: vt-frame']);
});

// A web process loads the extension by path whenever it starts; after an update
// that file may be another build's, whose messages differ from the program's.
test('an extension of another build gives the page nothing, and the page still loads', async (t) => {
  requireDisplay();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-webext-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const program = path.join(dir, 'commands_window_check');
  fs.copyFileSync(path.join(buildDir, 'commands_window_check'), program);
  fs.chmodSync(program, 0o755);
  fs.mkdirSync(path.join(dir, 'webext'));
  const extension = path.join(dir, 'webext', 'libvantorel-invoke.so');
  const refusal = 'vantorel: page commands are off in this web process: its extension is of another build ' +
    'than the window program';
  const cases = [
    // The program's own extension beside the copy: the page gets its post function.
    { from: path.join(buildDir, 'webext'), post: 'function', internals: 'object', refused: false },
    { from: path.join(buildDir, 'other-build', 'webext'), post: 'undefined', internals: 'undefined', refused: true },
  ];
  for (const c of cases) {
    // Put in place as an install does: by rename.
    fs.copyFileSync(path.join(c.from, 'libvantorel-invoke.so'), `${extension}.incoming`);
    fs.renameSync(`${extension}.incoming`, extension);
    const { lines, stderr } = await runWindowCheck(['native'], program);
    assert.deepEqual(lines[0], { url: 'vantorel://localhost', post: c.post, internals: c.internals }, c.from);
    assert.equal(stderr.includes(refusal), c.refused, stderr);
  }
});

test('a page of the local server gets no command, forged or not', async (t) => {
  requireDisplay();
  const home = tempHome();
  const app = launch({ args: ['--vt-dir', 'tests/e2e/fixtures/commands'], env: launchEnv(home) });
  t.after(() => cleanUp(app, home));

  const reportFile = path.join(home.dataDir, 'commands-report.json');
  await waitFor(() => fs.existsSync(reportFile), { timeoutMs: 90000, what: 'the page to report' });
  const r = JSON.parse(fs.readFileSync(reportFile, 'utf8'));
  assert.equal(r.failed, undefined, r.failed);
  assert.equal(r.internals, 'object');
  for (const [key, answer] of Object.entries(r.calls)) assert.deepEqual(answer, refused(key), key);
  assert.equal(Object.keys(r.calls).length, 11);
  assert.equal(r.alert, 'undefined');
  assert.deepEqual(r.confirm, refused('plugin:dialog|message'));
  assert.deepEqual(r.wrongKey, { answered: false });
  assert.deepEqual(r.noKey, { answered: false });
  assert.equal(r.replaceState, 'threw');
  assert.equal(r.redefine, 'threw');
  assert.deepEqual(r.forged, refused('plugin:window|title'));
  assert.equal(r.frameAt, 'another origin', 'the frame reached the embedded origin');
  assert.ok(notAllowed(r.navigateAway), JSON.stringify(r.navigateAway));
  assert.ok(notAllowed(r.staleFunction), JSON.stringify(r.staleFunction));

  // One line per keyless call, naming neither key.
  const out = app.output();
  const dropped = out.split('\n').filter((l) => l.includes('wrong invoke key'));
  assert.equal(dropped.length, 2, out);
  assert.doesNotMatch(out, /[0-9a-f]{32}/, 'no key in the output');

  app.proc.kill('SIGTERM');
  const end = await exitWithin(app);
  assert.deepEqual(end, { code: 0, signal: null }, out);
});

// Maximizing takes a window manager; openbox stands in for the desktop's.
test('a double press on a drag region maximizes the window, other presses do not',
  { skip: !hasOpenbox() && 'needs openbox as the window manager' }, async (t) => {
    requireDisplay();
    await startOpenbox(t);
    const { lines } = await runWindowCheck(['drag']);
    assert.deepEqual(lines[0], {
      before: false, afterPlainDoublePress: false, afterSinglePress: false, afterDoublePress: true,
    });
  });
