// One candidate in one round: launch, memory, idle CPU, hand-over, exit.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launch, launchTimes, now, sleep, waitLoaded } from './candidates.mjs';
import { comm, cpu, cpuDelta, footprint, gone, memory, started, tree } from './proc.mjs';

const pause = new Int32Array(new SharedArrayBuffer(4));

/// Sends SIGTERM to the root and returns the ms until every process of
/// `pids` has ended, polled every 0.5 ms, and which process ended when.
function exitMs(root, pids) {
  const names = new Map(pids.map((pid) => [pid, comm(pid)]));
  const t0 = now();
  process.kill(root, 'SIGTERM');
  const deadline = t0 + 10_000_000_000n;
  const order = [];
  let left = pids;
  while (left.length && now() < deadline) {
    Atomics.wait(pause, 0, 0, 0.5);
    const ms = Number(now() - t0) / 1e6;
    for (const pid of left.filter(gone)) order.push(`${names.get(pid)}:${ms.toFixed(0)}`);
    left = left.filter((pid) => !gone(pid));
  }
  return { exit: left.length ? NaN : Number(now() - t0) / 1e6, exitOrder: order.join(' ') };
}

/// Times of a second launch that hands over to the running copy, and of a
/// program that only links WebKitGTK (the floor), by hyperfine.
function handOverMs(run, opts) {
  const env = { ...run.env };
  delete env.LD_PRELOAD;
  delete env.VT_BENCH_EVENTS;
  const json = path.join(path.dirname(run.events), 'handover.json');
  const r = spawnSync(
    'hyperfine',
    ['-N', '--style', 'none', '--warmup', '1', '--runs', String(opts.handovers),
     '--export-json', json, run.bin, opts.bins.floor],
    { env, encoding: 'utf8' },
  );
  if (r.status !== 0) {
    process.stderr.write(`hand-over: hyperfine failed: ${r.stderr || r.error}\n`);
    return {};
  }
  const [v, floor] = JSON.parse(fs.readFileSync(json, 'utf8')).results;
  return { handOver: v.times.map((s) => s * 1000), execFloor: floor.times.map((s) => s * 1000) };
}

/// Kills what is left of processes this run started, each still the same
/// process (same start time) as when it was seen.
function killAll(seen) {
  for (const [pid, start] of seen) {
    if (started(pid) !== start) continue;
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

/// Empties the page cache so the next launch reads every file from disk; null
/// when done, else why it cannot be done here.
export function dropPageCache() {
  spawnSync('sync');
  try {
    fs.writeFileSync('/proc/sys/vm/drop_caches', '3\n');
    return null;
  } catch (e) {
    return `writing /proc/sys/vm/drop_caches failed: ${e.code || e.message}`;
  }
}

/// One candidate in one round. With `opts.cold` the page cache is dropped
/// just before the launch.
export async function measure(name, opts) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `vt-bench-${name}-`));
  const out = { name };
  let run = null;
  let everyone = [];
  const seen = new Map();
  try {
    if (opts.cold) {
      const why = dropPageCache();
      if (why) throw new Error(why);
    }
    run = await launch(name, dir, opts.bins, opts.chromiumProfile);
    const root = run.child.pid;
    await waitLoaded(run);
    Object.assign(out, launchTimes(run));
    await sleep(opts.settleMs);
    const own = tree(root);
    everyone = run.beside ? [...own, run.beside.child.pid] : own;
    for (const pid of everyone) seen.set(pid, started(pid));
    Object.assign(out, memory(everyone), footprint(everyone));
    if (opts.idle.includes(name) && opts.round % opts.idleEvery === 0) {
      // Let the start-up tail (font caches, the first GC) pass first.
      await sleep(opts.idleSettleMs);
      const before = cpu(root);
      await sleep(opts.idleSeconds * 1000);
      out.idle = cpuDelta(before, cpu(root));
    }
    if (run.kind === 'vantorel' && opts.handovers > 0) Object.assign(out, handOverMs(run, opts));
    // The server beside a candidate is not the candidate's to stop.
    Object.assign(out, exitMs(root, tree(root)));
  } catch (e) {
    out.error = String(e.message || e);
  } finally {
    if (run) {
      const left = [...tree(run.child.pid), ...everyone];
      if (run.beside) left.push(run.beside.child.pid);
      killAll(left.map((pid) => [pid, seen.get(pid) ?? started(pid)]));
    }
    fs.rmSync(dir, { recursive: true, force: true });
  }
  return out;
}
