// How each candidate is started on the fixture server page, and its events.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
export const fixtureDir = path.join(here, '..', 'fixture');

export const chromiumFlags = [
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const noCompositing = { WEBKIT_DISABLE_COMPOSITING_MODE: '1' };

/// name -> how it starts; `env` is added to the environment of the program,
/// `bin` names its entry of the harness's programs (default: its kind).
export const candidates = {
  vantorel: { kind: 'vantorel', env: {} },
  // Another build of Vantorel to compare with in the same rounds (BASE_VANTOREL_BIN).
  'vantorel-base': { kind: 'vantorel', env: {}, bin: 'base' },
  reference: { kind: 'reference', env: {} },
  chromium: { kind: 'chromium', env: {} },
  'vantorel-nocomp': { kind: 'vantorel', env: noCompositing },
  'reference-nocomp': { kind: 'reference', env: noCompositing },
};

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const now = () => process.hrtime.bigint();

/// Parsed lines of the events file: { ns, what, rest }.
export function readEvents(file) {
  let text = '';
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch {
    return [];
  }
  return text
    .split('\n')
    .filter(Boolean)
    .map((line) => {
      const [ns, what, ...rest] = line.split(' ');
      return { ns: BigInt(ns), what, rest: rest.join(' ') };
    });
}

export async function waitFor(predicate, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = predicate();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(5);
  }
}

/// Starts the fixture server beside a candidate that does not start it itself.
async function startFixture(dir, events) {
  const child = spawn(process.execPath, [path.join(fixtureDir, 'server.js'), '--port', '0'], {
    cwd: fixtureDir,
    env: { ...process.env, VT_HOME: dir, VT_BENCH_EVENTS: events },
    stdio: 'ignore',
  });
  const runtime = path.join(dir, 'runtime.json');
  const url = await waitFor(
    () => fs.existsSync(runtime) && JSON.parse(fs.readFileSync(runtime, 'utf8')).url,
    10000,
    'the fixture server',
  );
  return { child, url };
}

/// Whether this machine has a GPU render node: without one Vantorel turns
/// WebKit's compositing off, and so must the reference it is judged against.
export function hasRenderNode() {
  let names;
  try {
    names = fs.readdirSync('/dev/dri');
  } catch {
    return false;
  }
  // As the program judges it: a node counts only when it opens.
  return names.filter((n) => n.startsWith('renderD')).some((n) => {
    try {
      fs.closeSync(fs.openSync(`/dev/dri/${n}`, fs.constants.O_RDWR));
      return true;
    } catch {
      return false;
    }
  });
}

/// The reference a Vantorel candidate is judged against: the bare program with
/// the same compositing setting as the program has on this machine.
export function judgedReference(name) {
  if (name === 'vantorel' || name === 'vantorel-base') {
    return hasRenderNode() ? 'reference' : 'reference-nocomp';
  }
  return name.replace('vantorel', 'reference');
}

/// Starts one candidate in the fresh folder `dir`. Returns the root process,
/// the fixture server when it runs beside the candidate, the launch instant
/// and the events file. Chromium uses `chromiumProfile` when given (a profile
/// kept across launches, as a user's is), else a new empty one in `dir`.
export async function launch(name, dir, bins, chromiumProfile = null) {
  const c = candidates[name];
  const events = path.join(dir, 'events');
  const home = path.join(dir, 'home');
  fs.mkdirSync(home, { recursive: true });
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: path.join(dir, 'data'), ...c.env };
  delete env.LD_PRELOAD;
  let beside = null;
  let argv;
  if (c.kind === 'vantorel') {
    Object.assign(env, {
      VT_DIR: fixtureDir,
      VT_NO_UPDATE_CHECK: '1',
      VT_BENCH_EVENTS: events,
      LD_PRELOAD: bins.probe,
    });
    argv = [bins[c.bin ?? 'vantorel']];
  } else {
    beside = await startFixture(dir, events);
    if (c.kind === 'reference') {
      Object.assign(env, { VT_BENCH_EVENTS: events, LD_PRELOAD: bins.probe });
      argv = [bins.reference, beside.url];
    } else {
      const profile = chromiumProfile ?? path.join(dir, 'profile');
      argv = [bins.chromium, ...chromiumFlags, `--user-data-dir=${profile}`, `--app=${beside.url}`];
    }
  }
  const startedAt = now();
  const child = spawn(argv[0], argv.slice(1), { env, stdio: 'ignore' });
  return { name, kind: c.kind, bin: argv[0], env, child, beside, startedAt, events };
}

/// Milliseconds from launch to: main entered, GTK set up, the window shown,
/// Node spawned, the first readiness probe, the start page loaded, the
/// window's GET of the server page, and the page's load event (its beacon).
export function launchTimes(run) {
  const ev = readEvents(run.events);
  const ms = (e) => (e ? Number(e.ns - run.startedAt) / 1e6 : NaN);
  const first = (what) => ms(ev.find((e) => e.what === what));
  return {
    main: first('main'),
    gtk: first('gtk'),
    shown: first('shown'),
    spawn: first('spawn'),
    firstProbe: ms(ev.find((e) => e.what === 'get' && e.rest.startsWith('probe'))),
    startPage: ms(ev.find((e) => e.what === 'loaded' && e.rest.startsWith('vantorel:'))),
    windowGet: ms(ev.find((e) => e.what === 'get' && e.rest.startsWith('window'))),
    serverPage: ms(ev.find((e) => e.what === 'beacon')),
  };
}

export async function waitLoaded(run, timeoutMs = 60000) {
  await waitFor(
    () => readEvents(run.events).some((e) => e.what === 'beacon'),
    timeoutMs,
    `${run.name}'s server page`,
  );
}
