// Helpers for the end-to-end update tests: bundles and signed releases made by
// scripts/package.sh and scripts/release.sh from the program built with the
// local test endpoint (<build>/update-e2e), the endpoint itself, and a look at
// the running instances from outside.
import { execFileSync, fork } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  buildDir, sourceDir, threadStates, waitFor, IDENTIFIER, listWindows, listWindowsNow,
} from './vantorel.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

export const e2eDir = path.join(buildDir, 'update-e2e');
export const TARGET_KEY = 'linux-x86_64-app';

/** Port and secret key the test program was built with; throws when it was not built. */
export function e2eConfig() {
  const file = path.join(e2eDir, 'update-e2e.json');
  const exe = path.join(e2eDir, 'vantorel');
  if (!fs.existsSync(file) || !fs.existsSync(exe)) {
    throw new Error(`${exe} is missing: build the target vantorel-update-e2e first`);
  }
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

function run(file, args, opts = {}) {
  return execFileSync(file, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], ...opts });
}

/**
 * A folder whose `node` starts this machine's Node.js. Bundles made with it
 * first on PATH carry that small script as their Node.js instead of a copy of
 * the whole program, which would make each release archive some 50 MB.
 */
function smallNodeDir() {
  const dir = path.join(e2eDir, 'small-node');
  const script = `#!/bin/sh\nexec ${shellQuote(process.execPath)} "$@"\n`;
  const file = path.join(dir, 'node');
  if (!fs.existsSync(file) || fs.readFileSync(file, 'utf8') !== script) {
    fs.mkdirSync(dir, { recursive: true });
    const tmp = `${file}.${process.pid}`;
    fs.writeFileSync(tmp, script, { mode: 0o755 });
    fs.renameSync(tmp, file);
  }
  return dir;
}

/**
 * A bundle of the test program in `outDir`, with `version` in its Info.plist; its path.
 * package.sh takes the version from the build, so the bundle is packaged from a
 * stand-in build folder: the same programs without their debugging information
 * (which would make each release archive several times larger), stamped with
 * `version` (a release of it is only ever compared by its Info.plist). Its
 * Node.js is a script that starts this machine's (see smallNodeDir).
 */
export function packageBundle(outDir, version) {
  fs.mkdirSync(outDir, { recursive: true });
  const standIn = fs.mkdtempSync(path.join(outDir, '.build-'));
  try {
    for (const name of ['vantorel', 'vantorel-shell', 'vantorel-exchange', 'vantorel-update.so', 'webext']) {
      const from = path.join(e2eDir, name);
      if (fs.existsSync(from)) fs.cpSync(from, path.join(standIn, name), { recursive: true });
    }
    const programs = ['vantorel', 'vantorel-shell', 'vantorel-exchange', 'vantorel-update.so'];
    const webext = path.join(standIn, 'webext');
    if (fs.existsSync(webext)) programs.push(...fs.readdirSync(webext).filter((n) => n.endsWith('.so')).map((n) => `webext/${n}`));
    run('strip', ['--strip-debug', ...programs.map((p) => path.join(standIn, p))]);
    fs.writeFileSync(path.join(standIn, 'version'), `${version}\n`);
    const env = { ...process.env, PATH: `${smallNodeDir()}:${process.env.PATH}` };
    run('bash', [path.join(sourceDir, 'scripts/package.sh'), standIn, outDir, version], { env });
  } finally {
    fs.rmSync(standIn, { recursive: true, force: true });
  }
  return path.join(outDir, 'Vantorel.app');
}

/** The signed release of `bundle` in `outDir`; { manifest, archive } paths. */
export function makeRelease(bundle, outDir, { version, url, secretKey, notes = '' }) {
  const args = [path.join(sourceDir, 'scripts/release.sh'), bundle, outDir, version, url, TARGET_KEY,
    secretKey];
  if (notes) args.push(notes);
  run('bash', args);
  return { manifest: path.join(outDir, 'latest.json'), archive: path.join(outDir, 'Vantorel.app.tar.gz') };
}

/** A minisign key pair without a password in `dir`; the secret key's path. */
export function makeKey(dir, name) {
  const secret = path.join(dir, `${name}.key`);
  run('minisign', ['-G', '-W', '-p', path.join(dir, `${name}.pub`), '-s', secret]);
  return secret;
}

/** The version in a bundle's Info.plist. */
export function bundleVersion(bundle) {
  const plist = fs.readFileSync(path.join(bundle, 'Contents/Info.plist'), 'utf8');
  return plist.match(/<key>CFBundleVersion<\/key>\s*<string>([^<]*)<\/string>/)[1];
}

/**
 * The update endpoint on 127.0.0.1:port, served by a child process
 * (update_endpoint.mjs). Setting `routes` maps a path to a file served with
 * status 200 (or to a number, a bare status); `await endpoint.settled()` waits
 * until the endpoint serves the routes last set. `requests` logs every request
 * as { url, accept, time }, the time read when it came in.
 */
export async function startEndpoint(port) {
  const child = fork(path.join(here, 'update_endpoint.mjs'), [String(port)], { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  let routes = {};
  let sent = 0;
  let applied = 0;
  const waiting = new Set();
  const endpoint = {
    requests: [],
    get routes() {
      return routes;
    },
    set routes(value) {
      routes = value;
      child.send({ routes: value, seq: ++sent });
    },
    settled() {
      if (applied >= sent) return Promise.resolve();
      const want = sent;
      return new Promise((resolve) => waiting.add({ want, resolve }));
    },
    close: async () => {
      if (child.exitCode === null && child.signalCode === null) child.kill();
      await exited;
    },
  };
  const listening = new Promise((resolve, reject) => {
    child.on('message', (msg) => {
      if (msg.request) endpoint.requests.push(msg.request);
      if (msg.listening) resolve();
      if (msg.error) {
        reject(new Error(`the update endpoint cannot listen on 127.0.0.1:${port} ` +
          `(the port the test program was built with): ${msg.error}`));
      }
      if (msg.applied) {
        applied = msg.applied;
        for (const w of waiting) if (applied >= w.want) (waiting.delete(w), w.resolve());
      }
    });
    exited.then((code) => reject(new Error(`the update endpoint ended (status ${code}) before it listened`)));
  });
  await listening;
  return endpoint;
}

/** `text` quoted for sh. */
function shellQuote(text) {
  return `'${text.replaceAll("'", "'\\''")}'`;
}

/**
 * How to start the program so that its single-instance socket in /tmp is its
 * own: a private /tmp when this machine allows a mount namespace, else nothing.
 * Vantorel copies of other test runs on the same machine then cannot take the
 * hand-over. Folders of `keep` that lie under /tmp (a checkout cloned there)
 * are mounted back into the private /tmp, reached through a descriptor opened
 * before the real /tmp was covered.
 */
export function privateTmpWrapper(keep = [sourceDir, buildDir]) {
  const under = [...new Set(keep.map((p) => fs.realpathSync(p)))]
    .filter((p) => p.startsWith('/tmp/'))
    .sort()
    .filter((p, i, all) => !all.slice(0, i).some((q) => p.startsWith(`${q}/`)));
  const binds = under.map((p) => {
    const from = `/proc/self/fd/3/${path.relative('/tmp', p)}`;
    // Without --no-canonicalize, mount would resolve the descriptor's link to a path in the new /tmp.
    return ` && mkdir -p ${shellQuote(p)} && mount --no-canonicalize --bind ${shellQuote(from)} ${shellQuote(p)}`;
  });
  const script = `exec 3</tmp && mount -t tmpfs tmpfs /tmp${binds.join('')} && exec 3<&- && exec "$0" "$@"`;
  try {
    run('unshare', ['--mount', '--fork', 'true']);
  } catch {
    return [];
  }
  const wrapper = ['unshare', '--mount', '--fork', 'sh', '-c', script];
  try {
    run(wrapper[0], [...wrapper.slice(1), 'true']);
  } catch (e) {
    throw new Error(`cannot make a private /tmp that keeps ${under.join(', ')}: ${e.stderr || e.message}`);
  }
  return wrapper;
}

/** Pids of live processes whose program is `exe` (not one that was moved or deleted since). */
export function processesOf(exe) {
  const pids = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (fs.readlinkSync(`/proc/${name}/exe`) === exe && !isZombie(name)) pids.push(Number(name));
    } catch {}
  }
  return pids;
}

/** Pids of live processes whose environment holds HOME=home: everything a test started. */
export function processesWithHome(home) {
  const want = `HOME=${home}`;
  const pids = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name) || Number(name) === process.pid) continue;
    try {
      if (fs.readFileSync(`/proc/${name}/environ`, 'latin1').split('\0').includes(want)) pids.push(Number(name));
    } catch {}
  }
  return pids;
}

function isZombie(pid) {
  try {
    return / Z /.test(fs.readFileSync(`/proc/${pid}/stat`, 'latin1').replace(/^.*\)/, ''));
  } catch {
    return true;
  }
}

/** True while the process lives (a zombie counts as ended). */
export function alive(pid) {
  return fs.existsSync(`/proc/${pid}`) && !isZombie(pid);
}

function titled(windows, pid, title) {
  return windows.filter((w) => w.viewable && w.pid === Number(pid) && w.title === title).map((w) => w.id);
}

/** Ids of the visible windows of `pid` whose title is exactly `title`. */
export function windowsTitled(pid, title) {
  return titled(listWindowsNow(), pid, title);
}

/** windowsTitled without blocking this process: for wait loops. */
export async function lookUpTitled(pid, title) {
  return titled(await listWindows(), pid, title);
}

/** Waits for the one window of `pid` titled `title`. */
export async function waitForTitled(pid, title, timeoutMs) {
  try {
    return await waitFor(async () => (await lookUpTitled(pid, title))[0], {
      timeoutMs, intervalMs: 200, what: `window "${title}" of ${pid}`,
    });
  } catch (e) {
    if (/^timed out/.test(e.message)) e.message += `; its threads: ${threadStates(pid)}`;
    throw e;
  }
}

/** Gives a window the keyboard and presses keys there, as a person would. */
export function pressKeys(id, ...keys) {
  run('xdotool', ['windowfocus', id], { stdio: 'ignore' });
  for (const key of keys) run('xdotool', ['key', '--delay', '100', key], { stdio: 'ignore' });
}

/** Clicks into a window at (x, y) of it, then types text there. */
export function clickAndType(id, x, y, text) {
  run('xdotool', ['windowfocus', id], { stdio: 'ignore' });
  run('xdotool', ['mousemove', '--window', id, String(x), String(y), 'click', '1'], { stdio: 'ignore' });
  run('xdotool', ['type', '--delay', '100', text], { stdio: 'ignore' });
}

// nanosleep and clock_nanosleep, as /proc/<pid>/task/<tid>/syscall names them.
const SLEEP_CALLS = { x64: ['35', '230'], arm64: ['101', '115'] }[process.arch] || [];

/**
 * Tids of the threads of `pid` sleeping in nanosleep. In the window program
 * that is only the update check's thread while it waits out its delay; the
 * thread ends once the check is over.
 */
export function sleepingThreads(pid) {
  if (!SLEEP_CALLS.length) throw new Error(`no nanosleep system call numbers known for ${process.arch}`);
  const tids = [];
  let tasks;
  try {
    tasks = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    return [];
  }
  for (const tid of tasks) {
    try {
      const call = fs.readFileSync(`/proc/${pid}/task/${tid}/syscall`, 'utf8').split(' ')[0];
      if (SLEEP_CALLS.includes(call)) tids.push(Number(tid));
    } catch {} // ended meanwhile
  }
  return tids;
}

/** Whether thread `tid` of `pid` has ended. */
export function threadEnded(pid, tid) {
  return !fs.existsSync(`/proc/${pid}/task/${tid}`);
}

/** The data folder of a temporary home, as Vantorel names it. */
export function dataDirOf(dataHome) {
  return path.join(dataHome, IDENTIFIER);
}
