// Runs the candidates side by side in interleaved rounds and prints the
// figures. Settings come from the environment (see bench/run.sh).
import fs from 'node:fs';
import os from 'node:os';

import { candidates } from './lib/candidates.mjs';
import { measure } from './lib/measure.mjs';
import { report } from './lib/report.mjs';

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
  idle: list(env.IDLE, 'vantorel,reference'),
  handovers: Number(env.HANDOVERS ?? 5),
  guardJson: env.GUARD_JSON,
  bins: {
    vantorel: env.VANTOREL_BIN,
    reference: env.REFERENCE_BIN,
    probe: env.LOAD_PROBE,
    floor: env.FLOOR_BIN,
    chromium: env.CHROMIUM_BIN || '/usr/bin/chromium',
  },
};
const names = list(env.CANDIDATES, 'vantorel,reference,chromium');
for (const n of names) if (!candidates[n]) throw new Error(`unknown candidate ${n}`);

const rounds = [];
const loadBefore = os.loadavg();
for (let r = -opts.warmup; r < opts.rounds; r++) {
  // Each round starts with another candidate, so no one always goes first.
  const k = ((r % names.length) + names.length) % names.length;
  const order = [...names.slice(k), ...names.slice(0, k)];
  const round = {};
  for (const n of order) {
    round[n] = await measure(n, { ...opts, round: r });
    const x = round[n];
    const brief = x.error
      ? `error: ${x.error}`
      : `server page ${x.serverPage.toFixed(0)} ms, PSS ${(x.pssKb / 1024).toFixed(1)} MB, ` +
        `exit ${x.exit.toFixed(1)} ms` + (x.idle ? `, idle ${x.idle.ms.toFixed(2)} ms` : '');
    process.stderr.write(`${r < 0 ? 'warm-up' : `round ${r + 1}`}: ${n}: ${brief}\n`);
  }
  if (r >= 0) rounds.push(round);
}
const loadAfter = os.loadavg();

const header =
  `${opts.rounds} rounds after ${opts.warmup} warm-up, candidates interleaved; ` +
  `load average before ${loadBefore.map((x) => x.toFixed(1)).join(' ')}, ` +
  `after ${loadAfter.map((x) => x.toFixed(1)).join(' ')}; nproc ${os.cpus().length}.\n\n`;
const md = header + report(rounds, names, opts);
process.stdout.write(md);
if (env.OUT_MD) fs.writeFileSync(env.OUT_MD, md);
if (env.OUT_JSON) fs.writeFileSync(env.OUT_JSON, JSON.stringify({ opts, rounds }, null, 1));
