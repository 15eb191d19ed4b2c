// Helpers for the end-to-end update tests: bundles and signed releases made by
// scripts/package.sh and scripts/release.sh from the program built with the
// local test endpoint (<build>/update-e2e), the endpoint itself, and a look at
// the running instances from outside.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { buildDir, sourceDir, threadStates, waitFor, IDENTIFIER } from './vantorel.mjs';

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
 * A bundle of the test program in `outDir`, with `version` in its Info.plist; its path.
 * package.sh takes the version from the build, so another version than the test
 * program's is packaged from a stand-in build folder: the same programs, stamped
 * with that version (a release of it is only ever compared by its Info.plist).
 */
export function packageBundle(outDir, version) {
  let buildDir = e2eDir;
  if (fs.readFileSync(path.join(e2eDir, 'version'), 'utf8').trim() !== version) {
    fs.mkdirSync(outDir, { recursive: true });
    buildDir = fs.mkdtempSync(path.join(outDir, '.build-'));
    for (const name of ['vantorel', 'vantorel-shell', 'vantorel-exchange', 'vantorel-update.so', 'webext']) {
      const from = path.join(e2eDir, name);
      if (fs.existsSync(from)) fs.cpSync(from, path.join(buildDir, name), { recursive: true });
    }
    fs.writeFileSync(path.join(buildDir, 'version'), `${version}\n`);
  }
  try {
    run('bash', [path.join(sourceDir, 'scripts/package.sh'), buildDir, outDir, version]);
  } finally {
    if (buildDir !== e2eDir) fs.rmSync(buildDir, { recursive: true, force: true });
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
 * The update endpoint on 127.0.0.1:port: `routes` maps a path to a file served
 * with status 200 (or to a number, a bare status). `requests` logs every request.
 */
export async function startEndpoint(port) {
  const endpoint = { routes: {}, requests: [] };
  endpoint.server = http.createServer((req, res) => {
    endpoint.requests.push({ url: req.url, accept: req.headers.accept, time: Date.now() });
    const route = endpoint.routes[req.url];
    if (typeof route === 'number') {
      res.writeHead(route);
      return res.end();
    }
    if (!route) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
    fs.createReadStream(route).pipe(res);
  });
  await new Promise((resolve, reject) => {
    endpoint.server.once('error', (e) =>
      reject(new Error(`the update endpoint cannot listen on 127.0.0.1:${port} ` +
        `(the port the test program was built with): ${e.message}`)));
    endpoint.server.listen(port, '127.0.0.1', resolve);
  });
  endpoint.close = () => new Promise((resolve) => {
    endpoint.server.closeAllConnections();
    endpoint.server.close(resolve);
  });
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

/** Ids of the visible windows of `pid` whose title is exactly `title`. */
export function windowsTitled(pid, title) {
  let ids = '';
  try {
    ids = run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]);
  } catch {
    return [];
  }
  return ids.split('\n').filter(Boolean).filter((id) => {
    try {
      return run('xdotool', ['getwindowname', id]).trim() === title;
    } catch {
      return false;
    }
  });
}

/** Waits for the one window of `pid` titled `title`. */
export async function waitForTitled(pid, title, timeoutMs) {
  try {
    return await waitFor(() => windowsTitled(pid, title)[0], { timeoutMs, intervalMs: 200, what: `window "${title}" of ${pid}` });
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

/** The data folder of a temporary home, as Vantorel names it. */
export function dataDirOf(dataHome) {
  return path.join(dataHome, IDENTIFIER);
}
