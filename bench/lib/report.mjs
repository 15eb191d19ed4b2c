// Figures, ratios and goals from the rounds, as Markdown.
import fs from 'node:fs';

import { fmt, summary, table } from './stats.mjs';

/// The readiness pacing the program must keep: its first probe comes 250 ms
/// after the spawn.
export const kPacingMs = 250;
const MB = 1024;

const col = (rounds, name, f) =>
  rounds.map((r) => r[name]).filter((x) => x && !x.error).map(f);

/// f(a, b) for each round in which both candidates have figures.
function perRound(rounds, a, b, f) {
  return rounds
    .filter((r) => r[a] && r[b] && !r[a].error && !r[b].error)
    .map((r) => f(r[a], r[b]));
}

function guardRows(guardJson) {
  if (!guardJson || !fs.existsSync(guardJson)) return [];
  const data = JSON.parse(fs.readFileSync(guardJson, 'utf8'));
  return data.benchmarks
    .filter((b) => b.run_type !== 'aggregate')
    .map((b) => [
      b.name.split('/')[0],
      '`' + (b.label || '') + '`',
      b.cpu_time.toFixed(1),
      String(b['allocs/decision'] ?? 'n/a'),
    ]);
}

export function report(rounds, names, opts) {
  const out = [];
  const has = (n) => names.includes(n);
  const s = (n, f) => summary(col(rounds, n, f));

  out.push('### 1–3. Start-up, memory, exit (median (min–max) per candidate)\n');
  out.push(
    table(
      ['candidate', 'start page loaded ms', 'window GET ms', 'server page loaded ms',
       'PSS MB', 'RSS MB', 'anonymous MB', 'processes', 'exit ms', 'failed rounds'],
      names.map((n) => [
        n,
        fmt(s(n, (x) => x.startPage)),
        fmt(s(n, (x) => x.windowGet)),
        fmt(s(n, (x) => x.serverPage)),
        fmt(s(n, (x) => x.pssKb / MB), 1),
        fmt(s(n, (x) => x.rssKb / MB), 1),
        fmt(s(n, (x) => x.anonKb / MB), 1),
        fmt(s(n, (x) => x.processes)),
        fmt(s(n, (x) => x.exit), 1),
        String(rounds.filter((r) => r[n]?.error).length),
      ]),
    ),
  );

  const ratios = [];
  const goals = [];
  const pair = (a, b, label, f, digits = 2) => {
    if (!has(a) || !has(b)) return null;
    const v = summary(perRound(rounds, a, b, f));
    ratios.push([label, fmt(v, digits)]);
    return v;
  };
  for (const v of names.filter((n) => n.startsWith('vantorel'))) {
    const ref = v.replace('vantorel', 'reference');
    pair(v, ref, `${v} / ${ref}: start page`, (x, y) => x.startPage / y.startPage);
    pair(v, ref, `${v} / ${ref}: server page`, (x, y) => x.serverPage / y.serverPage);
    const launchGoal = pair(v, ref, `${v} / (${ref} + ${kPacingMs} ms): server page`,
      (x, y) => x.serverPage / (y.serverPage + kPacingMs));
    pair(v, 'chromium', `${v} / chromium: server page`, (x, y) => x.serverPage / y.serverPage);
    pair(v, ref, `${v} / ${ref}: PSS`, (x, y) => x.pssKb / y.pssKb);
    const extra = pair(v, ref, `${v} − ${ref}: PSS MB`, (x, y) => (x.pssKb - y.pssKb) / MB, 1);
    const vsChromium = pair(v, 'chromium', `${v} / chromium: PSS`, (x, y) => x.pssKb / y.pssKb);
    pair(v, ref, `${v} − ${ref}: anonymous MB`, (x, y) => (x.anonKb - y.anonKb) / MB, 1);
    pair(v, 'chromium', `${v} / chromium: anonymous`, (x, y) => x.anonKb / y.anonKb);
    pair(v, 'chromium', `${v} / chromium: RSS`, (x, y) => x.rssKb / y.rssKb);
    const tag = (ok) => (ok ? 'met' : 'MISSED');
    if (launchGoal)
      goals.push([`${v}: server page ≤ 1.05 × (${ref} + ${kPacingMs} ms)`,
        `${launchGoal.median.toFixed(2)}`, tag(launchGoal.median <= 1.05)]);
    if (extra)
      goals.push([`${v}: PSS ≤ ${ref} + 10 MB`,
        `${extra.median >= 0 ? '+' : ''}${extra.median.toFixed(1)} MB`,
        tag(extra.median <= 10)]);
    if (vsChromium)
      goals.push([`${v}: PSS ≤ 0.6 × chromium`, vsChromium.median.toFixed(2),
        tag(vsChromium.median <= 0.6)]);
    const exit = s(v, (x) => x.exit);
    if (exit)
      goals.push([`${v}: exit < 100 ms`, `${exit.median.toFixed(1)} ms (max ${exit.max.toFixed(1)})`,
        tag(exit.median < 100)]);
  }
  out.push('\n### Ratios, round by round (median (min–max))\n');
  out.push(table(['ratio', 'value'], ratios));

  const hand = summary(col(rounds, 'vantorel', (x) => x.handOver || []).flat());
  const floor = summary(col(rounds, 'vantorel', (x) => x.execFloor || []).flat());
  out.push('\n### 4. Second launch until it has exited 0 (hyperfine, every run of every round)\n');
  out.push(table(['program', 'ms median (min–max)', 'runs'], [
    ['vantorel, handing over to the running copy', fmt(hand, 1), String(hand?.n ?? 0)],
    ['bench_exec_floor: links WebKitGTK, returns at once', fmt(floor, 1), String(floor?.n ?? 0)],
  ]));
  if (hand)
    goals.push(['vantorel: second launch < 50 ms', `${hand.median.toFixed(1)} ms`,
      hand.median < 50 ? 'met' : 'MISSED']);

  out.push(`\n### 5. CPU of the program's own process while idle, over ${opts.idleSeconds} s, ` +
    `${(opts.settleMs + opts.idleSettleMs) / 1000} s after the page's load event\n`);
  const idleRows = opts.idle.filter(has).map((n) => {
    const last = col(rounds, n, (x) => x.idle).filter(Boolean).at(-1);
    return [n, fmt(s(n, (x) => x.idle?.ms), 2), fmt(s(n, (x) => x.idle?.tickMs)),
      fmt(s(n, (x) => x.idle?.wakeups)), fmt(s(n, (x) => x.idle?.ownWakeups)),
      String(s(n, (x) => x.idle?.ms)?.n ?? 0), last?.busy || '—'];
  });
  out.push(table(['candidate', 'CPU ms (schedstat)', 'CPU ms (ticks)', 'wakeups',
    'wakeups of main and unnamed threads', 'rounds',
    'threads that woke in the last sample (name:wakeups)'], idleRows));
  for (const n of opts.idle.filter((x) => x.startsWith('vantorel') && has(x))) {
    const ref = n.replace('vantorel', 'reference');
    const w = s(n, (x) => x.idle?.wakeups);
    const ms = s(n, (x) => x.idle?.ms);
    if (w && ms)
      goals.push([`${n}: no CPU while idle (whole UI process, library threads included)`,
        `${ms.median.toFixed(2)} ms, ${w.median} wakeups`,
        ms.median === 0 && w.median === 0 ? 'met' : 'MISSED']);
    const own = s(n, (x) => x.idle?.ownWakeups);
    if (own)
      goals.push([`${n}: no wakeups while idle on the main and unnamed threads (its own code)`,
        `${own.median} (max ${own.max})`, own.median === 0 ? 'met' : 'MISSED']);
    const rown = s(ref, (x) => x.idle?.ownWakeups);
    if (own && rown)
      goals.push([`${n}: idle wakeups of main and unnamed threads not above ${ref}'s ` +
        '(what GTK and WebKit do by themselves)',
        `${own.median} vs ${rown.median}`, own.median <= rown.median ? 'met' : 'MISSED']);
  }

  const guard = guardRows(opts.guardJson);
  if (guard.length) {
    out.push('\n### 6. Navigation guard decision (Google Benchmark)\n');
    out.push(table(['benchmark', 'target', 'ns per call', 'allocations per call'], guard));
    const decisions = guard.filter((g) => g[0] === 'decision');
    const worst = Math.max(...decisions.map((g) => Number(g[2])));
    const allocs = Math.max(...decisions.map((g) => Number(g[3])));
    goals.push(['guard decision: zero allocations', `${allocs} (≤ ${worst} ns)`,
      allocs === 0 ? 'met' : 'MISSED']);
  }

  out.push('\n### Where it goes, last round: PSS kB per process; when each process had ended after SIGTERM (ms)\n');
  const last = rounds.at(-1) || {};
  out.push(table(['candidate', 'PSS per process', 'ended after SIGTERM'],
    names.filter((n) => last[n] && !last[n].error)
      .map((n) => [n, last[n].parts, last[n].exitOrder])));

  out.push('\n### Goals\n');
  out.push(table(['goal', 'measured (median)', ''], goals));
  return out.join('\n') + '\n';
}
