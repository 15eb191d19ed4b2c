// Helpers for end-to-end tests of the real program in a real window, on the X
// display in DISPLAY. Each launch gets its own temporary HOME and XDG_DATA_HOME.
import { spawn, execFile, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

export const IDENTIFIER = 'com.quellwick.vantorel';
export const sourceDir = process.env.VT_SOURCE_DIR || path.resolve(here, '../../..');
export const buildDir = process.env.VT_BUILD_DIR || path.join(sourceDir, 'build');
export const vantorelBin = process.env.VANTOREL_BIN || path.join(buildDir, 'vantorel');

/** Fails unless a display is there; the tests need a real window. */
export function requireDisplay() {
  if (!process.env.DISPLAY) throw new Error('DISPLAY is not set: these tests need an X display (Xvfb)');
}

/** A temporary HOME with its own XDG_DATA_HOME; `dataDir` is Vantorel's data folder in it. */
export function tempHome(prefix = 'vt-e2e-') {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const dataHome = path.join(home, 'data');
  fs.mkdirSync(dataHome);
  return {
    home,
    dataHome,
    dataDir: path.join(dataHome, IDENTIFIER),
    remove: () => fs.rmSync(home, { recursive: true, force: true }),
  };
}

/** The environment of a launch: this one without VT_* variables, with the temp HOME. */
export function launchEnv(home, extra = {}) {
  const env = {};
  for (const [k, v] of Object.entries(process.env)) if (!k.startsWith('VT_')) env[k] = v;
  Object.assign(env, { HOME: home.home, XDG_DATA_HOME: home.dataHome, VT_NO_UPDATE_CHECK: '1' }, extra);
  return env;
}

/**
 * Starts Vantorel. `command` replaces the program (for wrappers like unshare);
 * returns { proc, pid, output(), exited } where exited resolves to { code, signal }.
 */
export function launch({ args = [], env, cwd = sourceDir, command } = {}) {
  const [file, ...pre] = command || [vantorelBin];
  // A process group of its own, so that a failed test can end everything it started.
  const proc = spawn(file, [...pre, ...args], { env, cwd, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  let out = '';
  proc.stdout.on('data', (d) => (out += d));
  proc.stderr.on('data', (d) => (out += d));
  // 'exit' may come before the last output has been read. The pipes close once
  // the program and whatever inherited them have gone; a D-Bus daemon that GLib
  // started may keep them open, so the wait is short.
  const closed = (stream) => new Promise((resolve) => stream.on('close', resolve));
  const drained = Promise.all([closed(proc.stdout), closed(proc.stderr)]);
  const exited = new Promise((resolve) =>
    proc.on('exit', async (code, signal) => {
      await Promise.race([drained, sleep(500)]);
      resolve({ code, signal });
    }),
  );
  return { proc, pid: proc.pid, output: () => out, exited };
}

/**
 * Polls fn until it returns a truthy value; throws with `what` (a text, or a
 * function giving it, read then) after timeoutMs.
 */
export async function waitFor(fn, { timeoutMs = 20000, intervalMs = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) {
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${typeof what === 'function' ? what() : what}`);
    }
    await sleep(intervalMs);
  }
}

/** Resolves to the exit of a launch, or throws after timeoutMs. */
export async function exitWithin(app, timeoutMs = 15000) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`process still running after ${timeoutMs} ms`)), timeoutMs);
  });
  try {
    return await Promise.race([app.exited, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

function run(file, args, opts = {}) {
  try {
    return execFileSync(file, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], ...opts });
  } catch (e) {
    if (opts.allowFail) return e.stdout || '';
    throw e;
  }
}

function children(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').split(' ').filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

/** Every live descendant of `pid`, nearest first. */
export function descendants(pid) {
  const out = [];
  for (let queue = children(pid); queue.length; ) {
    const next = queue.shift();
    out.push(next);
    queue.push(...children(next));
  }
  return out;
}

/** The window program the launcher becomes, beside it. */
export const shellBin = path.join(path.dirname(fs.realpathSync(vantorelBin)), 'vantorel-shell');

/** The pid of the program itself: the launch, or its first descendant running the window program. */
export function programPid(app) {
  for (const pid of [app.pid, ...descendants(app.pid)]) {
    try {
      if (fs.readlinkSync(`/proc/${pid}/exe`) === shellBin) return pid;
    } catch {}
  }
  return null;
}

/** The tests' X11 helpers, built with the program (cmake/e2e.cmake). */
export const e2eToolsDir = path.join(buildDir, 'e2e-tools');

/** The path of one of the tests' X11 helpers; throws when it was not built. */
export function e2eTool(name) {
  const file = path.join(e2eToolsDir, name);
  if (!fs.existsSync(file)) throw new Error(`${file} is missing: build the tests' X11 helpers (cmake --build ${buildDir})`);
  return file;
}

function parseWindows(out) {
  return out.split('\n').filter(Boolean).map((line) => {
    const w = JSON.parse(line);
    return { ...w, id: String(w.id) };
  });
}

function lookupFailed(e) {
  return new Error(`the window lookup failed (${e.code ?? e.signal ?? e.message}): ${(e.stderr || '').trim()}`);
}

/**
 * The top-level windows of the display (the window manager's clients, or the
 * root's children without one): [{ id, pid, viewable, title }], ids as decimal
 * strings. Throws when the display cannot be read; a window that went away
 * meanwhile is simply not listed. `env` replaces this process's environment.
 */
export function listWindows({ env } = {}) {
  return new Promise((resolve, reject) => {
    execFile(e2eTool('x_windows'), [], { encoding: 'utf8', env: env || process.env, maxBuffer: 16 << 20 },
      (e, stdout, stderr) => (e ? reject(lookupFailed({ ...e, stderr })) : resolve(parseWindows(stdout))));
  });
}

/** listWindows, waiting for the answer: for a check at one moment, never in a wait loop. */
export function listWindowsNow({ env } = {}) {
  try {
    return parseWindows(execFileSync(e2eTool('x_windows'), [], {
      encoding: 'utf8', env: env || process.env, stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 16 << 20,
    }));
  } catch (e) {
    throw lookupFailed(e);
  }
}

function shownOf(windows, pid, title) {
  const name = new RegExp(`^${title}$`);
  return windows.filter((w) => w.viewable && w.pid === Number(pid) && name.test(w.title)).map((w) => w.id);
}

/** Visible top-level windows of process `pid` whose whole title matches the pattern `title`, as decimal ids. */
export function findWindows(pid, title = 'Vantorel') {
  return shownOf(listWindowsNow(), pid, title);
}

/** findWindows without blocking this process: for wait loops. */
export async function lookUpWindows(pid, title = 'Vantorel') {
  return shownOf(await listWindows(), pid, title);
}

/** Names of the visible windows of process `pid`, for a message. */
async function windowNames(pid) {
  try {
    return (await listWindows()).filter((w) => w.viewable && w.pid === Number(pid)).map((w) => w.title);
  } catch (e) {
    return [e.message];
  }
}

/**
 * Waits for the window titled `title` of a launch and returns its id; fails at
 * once when the launch ends first, and says which windows there were otherwise.
 */
export async function waitForWindow(app, { title = 'Vantorel', timeoutMs = 20000 } = {}) {
  try {
    return await waitFor(
      async () => {
        const { exitCode, signalCode } = app.proc;
        if (exitCode !== null || signalCode !== null) {
          throw new Error(`launch ${app.pid} ended (status ${exitCode}, signal ${signalCode}) before window ` +
            `"${title}" showed; its output: ${JSON.stringify(app.output())}`);
        }
        const pid = programPid(app);
        return pid && (await lookUpWindows(pid, title))[0];
      },
      { timeoutMs, what: `window "${title}" of launch ${app.pid}` },
    );
  } catch (e) {
    const pid = programPid(app);
    if (pid && /^timed out/.test(e.message)) {
      e.message += `; its windows: ${JSON.stringify(await windowNames(pid))}; its threads: ${threadStates(pid)}`;
    }
    throw e;
  }
}

/** Each thread of `pid` as name:state:wait channel, to tell a stalled start from a slow one. */
export function threadStates(pid) {
  try {
    return fs.readdirSync(`/proc/${pid}/task`).map((tid) => {
      const read = (f) => {
        try {
          return fs.readFileSync(`/proc/${pid}/task/${tid}/${f}`, 'utf8').trim();
        } catch {
          return '?';
        }
      };
      const state = (read('status').match(/^State:\s*(\S+)/m) || [])[1] || '?';
      return `${read('comm')}:${state}:${read('wchan')}`;
    }).join(' ');
  } catch {
    return 'gone';
  }
}

/** { x, y, width, height } of a window. */
export function windowGeometry(id) {
  const out = run('xdotool', ['getwindowgeometry', '--shell', id]);
  const v = Object.fromEntries(out.trim().split('\n').map((l) => l.split('=')));
  return { x: +v.X, y: +v.Y, width: +v.WIDTH, height: +v.HEIGHT };
}

/** Saves a PNG of a window (or the whole screen when id is omitted) and returns its path. */
export function screenshot(file, id) {
  run('import', ['-window', id || 'root', file]);
  return file;
}

/** Colour counts of a PNG as a Map from "#rrggbb" to pixels. */
export function colourCounts(file) {
  const out = run('convert', [file, '-alpha', 'off', '-depth', '8', '-format', '%c', 'histogram:info:-'], {
    maxBuffer: 64 << 20,
  });
  const counts = new Map();
  for (const line of out.split('\n')) {
    const m = line.match(/^\s*(\d+):.*#([0-9A-Fa-f]{6})/);
    if (m) counts.set(`#${m[2].toLowerCase()}`, (counts.get(`#${m[2].toLowerCase()}`) || 0) + Number(m[1]));
  }
  return counts;
}

/** Pixels of a PNG whose colour lies within `tolerance` (per channel) of `hex`. */
export function pixelsNear(counts, hex, tolerance = 0) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  let n = 0;
  for (const [c, count] of counts) {
    const [cr, cg, cb] = [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16));
    if (Math.abs(cr - r) <= tolerance && Math.abs(cg - g) <= tolerance && Math.abs(cb - b) <= tolerance) n += count;
  }
  return n;
}

/** The text a person would read in a PNG (Tesseract OCR), or null when tesseract is missing. */
export function readText(file) {
  try {
    run('tesseract', ['--version']);
  } catch {
    return null;
  }
  const gray = `${file}.ocr.png`;
  run('convert', [file, '-colorspace', 'Gray', gray]);
  // One thread: with several, tesseract can take minutes on a busy machine.
  return run('tesseract', [gray, '-'], { allowFail: true, env: { ...process.env, OMP_THREAD_LIMIT: '1' } });
}

/** Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW). */
export function closeWindow(id) {
  run(e2eTool('wm_close'), [id]);
}

/** Pids of live processes whose environment holds VT_HOME=dataDir: the server and all it started. */
export function serverProcesses(dataDir) {
  const want = `VT_HOME=${dataDir}`;
  const pids = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let env;
    try {
      env = fs.readFileSync(`/proc/${name}/environ`, 'latin1');
    } catch {
      continue; // gone meanwhile, or not ours to read
    }
    if (env.split('\0').includes(want)) pids.push(Number(name));
  }
  return pids;
}

/** The server's log in a data folder, or '' before it exists. */
export function serverLog(dataDir) {
  try {
    return fs.readFileSync(path.join(dataDir, 'server.log'), 'utf8');
  } catch {
    return '';
  }
}

/** Ends a launch that a failed test left behind, and every server process of its data folder. */
export async function cleanUp(app, home) {
  if (app) {
    try {
      process.kill(-app.pid, 'SIGKILL'); // the whole process group of the launch
    } catch {}
    await app.exited;
  }
  if (home) {
    for (const pid of serverProcesses(home.dataDir)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {}
    }
    home.remove();
  }
}

/** A file path for a screenshot kept after the test (in VT_BUILD_DIR/e2e-shots). */
export function shotPath(name) {
  const dir = path.join(buildDir, 'e2e-shots');
  fs.mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}

/**
 * Where a PNG has pixels near `hex` (ImageMagick fuzz in percent): { width, height, at(x, y) }.
 */
export function colourMask(file, hex, fuzzPercent = 12) {
  const [width, height] = run('identify', ['-format', '%w %h', file]).trim().split(' ').map(Number);
  const data = execFileSync(
    'convert',
    [file, '-alpha', 'off', '-fuzz', `${fuzzPercent}%`, '-fill', 'black', '+opaque', hex, '-fill', 'white',
     '-opaque', hex, '-colorspace', 'Gray', '-depth', '8', 'gray:-'],
    { maxBuffer: 256 << 20 },
  );
  return { width, height, at: (x, y) => data[y * width + x] > 127 };
}

/**
 * Lines of text in a mask: runs of rows holding set pixels, runs closer than
 * `minGap` rows joined (an underscore sits apart from its line): [{ top, bottom, left }].
 */
export function textBands(mask, minGap = 4) {
  const bands = [];
  let cur = null;
  let lastSet = -Infinity;
  for (let y = 0; y < mask.height; y++) {
    let left = -1;
    for (let x = 0; x < mask.width; x++) if (mask.at(x, y)) { left = x; break; }
    if (left < 0) continue;
    if (!cur || y - lastSet > minGap) bands.push((cur = { top: y, bottom: y, left }));
    cur.bottom = y;
    cur.left = Math.min(cur.left, left);
    lastSet = y;
  }
  return bands;
}
