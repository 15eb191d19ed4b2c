// Runs the candidates side by side in interleaved rounds and prints the
// figures. Settings come from the environment (see bench/run.sh).
import fs from 'node:fs';
import os from 'node:os';

import path from 'node:path';

import { candidates, hasRenderNode } from './lib/candidates.mjs';
import { dropPageCache, measure } from './lib/measure.mjs';
import { report } from './lib/report.mjs';
import { shuffled } from './lib/stats.mjs';

const env = process.env;
const list = (v, d) => (v ?? d).split(',').filter(Boolean);
const opts = {
  rounds: Number(env.ROUNDS ?? 15),
  warmup: Number(env.WARMUP ?? 1),
  settleMs: Number(env.SETTLE_MS ?? 1000),
  idleSeconds: Number(env.IDLE_SECONDS ?? 10),
  // The start-up tail (a JavaScriptCore helper thread winds down for ~20 s) is not idle.
  idleSettleMs: Number(env.IDLE_SETTLE_MS ?? 20000),
  idleEvery: Number(env.IDLE_EVERY ?? 1),
  idle: list(env.IDLE, 'vantorel,reference-nocomp'),
  handovers: Number(env.HANDOVERS ?? 5),
  coldRounds: Number(env.COLD_ROUNDS ?? 3),
  guardJson: env.GUARD_JSON,
  bins: {
    vantorel: env.VANTOREL_BIN,
    reference: env.REFERENCE_BIN,
    probe: env.LOAD_PROBE,
    floor: env.FLOOR_BIN,
    base: env.BASE_VANTOREL_BIN,
    chromium: env.CHROMIUM_BIN || '/usr/bin/chromium',
  },
};
// The bare program with Vantorel's compositing setting on this machine is the
// one the goals are judged against, so it is always measured.
const names = list(env.CANDIDATES,
  `vantorel,${env.BASE_VANTOREL_BIN ? 'vantorel-base,' : ''}reference-nocomp,reference,chromium`);
for (const n of names) if (!candidates[n]) throw new Error(`unknown candidate ${n}`);

function brief(x) {
  if (x.error) return `error: ${x.error}`;
  const fp = x.footprintKb === null ? 'n/a' : (x.footprintKb / 1024).toFixed(1);
  return `server page ${x.serverPage.toFixed(0)} ms, footprint ${fp} MB, ` +
    `anonymous ${(x.anonKb / 1024).toFixed(1)} MB, exit ${x.exit.toFixed(1)} ms` +
    (x.idle ? `, idle ${x.idle.ms.toFixed(2)} ms` : '');
}

/// Rounds of every candidate, each round in an order of its own drawn at
/// random, so that no candidate keeps a place (first after a pause, right
/// after a heavy one).
async function interleaved(count, first, label, extra) {
  const out = [];
  for (let r = first; r < count; r++) {
    const order = shuffled(names);
    process.stderr.write(`${label(r)}: order ${order.join(' ')}\n`);
    const round = { order };
    for (const n of order) {
      round[n] = await measure(n, { ...opts, ...extra, round: r });
      process.stderr.write(`${label(r)}: ${n}: ${brief(round[n])}\n`);
    }
    if (r >= 0) out.push(round);
  }
  return out;
}

const loadBefore = os.loadavg();
// A user's chromium has a profile already: make one before the rounds and keep it.
if (names.includes('chromium')) {
  opts.chromiumProfile = fs.mkdtempSync(path.join(os.tmpdir(), 'vt-bench-chromium-profile-'));
  const x = await measure('chromium', { ...opts, idle: [], round: -1 });
  process.stderr.write(`chromium profile made: ${brief(x)}\n`);
}
const rounds = await interleaved(opts.rounds, -opts.warmup,
  (r) => (r < 0 ? 'warm-up' : `round ${r + 1}`), {});
const loadAfter = os.loadavg();

// Cold starts: the page cache dropped before every launch, no idle sample.
let coldRounds = [];
let coldWhyNot = opts.coldRounds > 0 ? dropPageCache() : 'COLD_ROUNDS=0';
if (coldWhyNot === null) {
  coldRounds = await interleaved(opts.coldRounds, 0, (r) => `cold round ${r + 1}`,
    { cold: true, idle: [], handovers: 0 });
}
const loadCold = os.loadavg();
if (opts.chromiumProfile) fs.rmSync(opts.chromiumProfile, { recursive: true, force: true });

const avg = (l) => l.map((x) => x.toFixed(1)).join(' ');
const header =
  `${opts.rounds} rounds after ${opts.warmup} warm-up, candidates interleaved in a random order each round; ` +
  `display ${env.DISPLAY}${env.VT_BENCH_OWN_DISPLAY ? ' (its own Xvfb)' : ' (the caller\'s)'}; ` +
  `load average before ${avg(loadBefore)}, after ${avg(loadAfter)}` +
  (coldRounds.length ? `, after the cold rounds ${avg(loadCold)}` : '') +
  `; nproc ${os.cpus().length}; GPU render node: ${hasRenderNode() ? 'yes' : 'no'}.\n\n`;
const md = header + report(rounds, names, { ...opts, coldRounds, coldWhyNot });
process.stdout.write(md);
if (env.OUT_MD) fs.writeFileSync(env.OUT_MD, md);
if (env.OUT_JSON) {
  fs.writeFileSync(env.OUT_JSON, JSON.stringify({ opts, rounds, coldRounds, coldWhyNot }, null, 1));
}
