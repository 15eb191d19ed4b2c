// Figures, ratios and goals from the rounds, as Markdown.
import fs from 'node:fs';

import { judgedReference } from './candidates.mjs';
import { fmt, medianInterval, summary, table } from './stats.mjs';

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

const signed = (x, digits = 1) => `${x >= 0 ? '+' : ''}${x.toFixed(digits)}`;
const tag = (ok) => (ok ? 'met' : 'MISSED');
export const NOT_SHOWN = 'not shown';

/// "low–high", the 95% bootstrap interval of the median of `values`, or "n/a".
function intervalCell(values, digits) {
  const ci = medianInterval(values);
  return ci ? `${ci.low.toFixed(digits)}–${ci.high.toFixed(digits)}` : 'n/a';
}

/// A goal on the median of `values`: met only when the upper end of the median's
/// 95% bootstrap interval meets it too; "not shown" when only the median does.
function judged(values, meets) {
  const v = summary(values);
  if (!v) return null;
  const ci = medianInterval(values);
  let verdict = tag(meets(v.median));
  if (verdict === 'met' && !(ci && meets(ci.high))) verdict = NOT_SHOWN;
  return { ...v, ci, verdict };
}

/// The measured text of a judged goal: the median and its interval.
function measuredText(j, digits, unit = '') {
  const f = (x) => (unit ? signed(x, digits) : x.toFixed(digits));
  return `${f(j.median)}${unit}` +
    (j.ci ? ` [95% interval ${f(j.ci.low)}–${f(j.ci.high)}${unit}]` : ' [no interval]');
}

/// The program's own goals (not another build's), met and missed, as lists.
function plainWords(goals) {
  const own = goals.filter(([goal]) => !goal.startsWith('vantorel-'));
  const list = (want) => own.filter((g) => g[2] === want)
    .map(([goal, measured]) => `- ${goal.replace(/^vantorel: /, '')}: ${measured}`);
  const met = list('met');
  const missed = list('MISSED');
  const unshown = list(NOT_SHOWN);
  return `In plain words, the program meets ${met.length} of its goals ` +
    '(a goal counts as met only when the upper end of its 95% interval meets it too):' +
    `\n\n${met.join('\n')}\n\n` +
    (unshown.length ? `does not show ${unshown.length} (the median meets the goal, the interval's upper end does not):\n\n${unshown.join('\n')}\n\n` : '') +
    (missed.length ? `and misses ${missed.length}:\n\n${missed.join('\n')}\n` : 'and misses none.\n');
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

/// The start-up timeline and the memory of each candidate, from `rounds`.
function figureTables(rounds, names) {
  const s = (n, f) => summary(col(rounds, n, f));
  const out = [];
  out.push(
    table(
      ['candidate', 'main ms', 'GTK ready ms', 'window shown ms', 'Node spawned ms',
       'first probe ms', 'start page loaded ms', 'window GET ms', 'server page loaded ms',
       'failed rounds'],
      names.map((n) => [
        n,
        fmt(s(n, (x) => x.main)),
        fmt(s(n, (x) => x.gtk)),
        fmt(s(n, (x) => x.shown)),
        fmt(s(n, (x) => x.spawn)),
        fmt(s(n, (x) => x.firstProbe)),
        fmt(s(n, (x) => x.startPage)),
        fmt(s(n, (x) => x.windowGet)),
        fmt(s(n, (x) => x.serverPage)),
        String(rounds.filter((r) => r[n]?.error).length),
      ]),
    ),
  );
  return out.join('\n');
}

function memoryTable(rounds, names) {
  const s = (n, f) => summary(col(rounds, n, f));
  return table(
    ['candidate', 'footprint MB', 'anonymous MB', 'PSS MB', 'RSS MB', 'processes', 'exit ms'],
    names.map((n) => [
      n,
      fmt(s(n, (x) => (x.footprintKb === null ? NaN : x.footprintKb / MB)), 1),
      fmt(s(n, (x) => x.anonKb / MB), 1),
      fmt(s(n, (x) => x.pssKb / MB), 1),
      fmt(s(n, (x) => x.rssKb / MB), 1),
      fmt(s(n, (x) => x.processes)),
      fmt(s(n, (x) => x.exit), 1),
    ]),
  );
}

export function report(rounds, names, opts) {
  const out = [];
  const has = (n) => names.includes(n);
  const s = (n, f) => summary(col(rounds, n, f));
  const vantorels = names.filter((n) => n.startsWith('vantorel'));

  out.push('### 1. Start-up: ms after the launch (median (min–max) per candidate)\n');
  out.push('"main", "GTK ready", "window shown" and "Node spawned" come from the preloaded probe; ' +
    'for the reference and chromium the server runs beside them before the launch, so they have ' +
    'no spawn and no probe.\n');
  out.push(figureTables(rounds, names));

  out.push('\n### 2–3. Memory 1 s after the load event, and exit (median (min–max))\n');
  out.push('Footprint (each physical page of the tree counted once, from /proc/<pid>/pagemap) and ' +
    'anonymous memory are the judged figures; PSS moves with other programs that map the same ' +
    'libraries and is shown only as a column.\n');
  out.push(memoryTable(rounds, names));
  const why = col(rounds, names[0], (x) => x.footprintWhyNot).find(Boolean);
  if (why) out.push(`\nFootprint not measured: ${why}.`);

  const ratios = [];
  const goals = [];
  const pair = (a, b, label, f, digits = 2) => {
    if (!has(a) || !has(b)) return null;
    const values = perRound(rounds, a, b, f);
    const v = summary(values);
    ratios.push([label, fmt(v, digits), intervalCell(values, digits)]);
    return v && { ...v, values };
  };
  // Goals on per-round figures: met only when the interval's upper end meets them too.
  const goal = (label, values, meets, text) => {
    const j = judged(values, meets);
    if (j) goals.push([label, text(j), j.verdict]);
  };
  const mb = (kb) => (kb === null ? NaN : kb / MB);
  for (const v of vantorels) {
    const ref = judgedReference(v);
    pair(v, ref, `${v} / ${ref}: start page`, (x, y) => x.startPage / y.startPage);
    const plain = pair(v, ref, `${v} / ${ref}: server page`, (x, y) => x.serverPage / y.serverPage);
    const allowed = pair(v, ref, `${v} / (${ref} + ${kPacingMs} ms): server page`,
      (x, y) => x.serverPage / (y.serverPage + kPacingMs));
    const spawnLead = pair(v, ref, `${v} Node spawned − ${ref} window shown, ms`,
      (x, y) => x.spawn - y.shown, 0);
    pair(v, ref, `${v} − ${ref}: main entered, ms`, (x, y) => x.main - y.main, 0);
    pair(v, ref, `${v} − ${ref}: GTK ready, ms`, (x, y) => x.gtk - y.gtk, 0);
    const shownLag = pair(v, ref, `${v} − ${ref}: window shown, ms`, (x, y) => x.shown - y.shown, 0);
    pair(v, 'chromium', `${v} / chromium: server page`, (x, y) => x.serverPage / y.serverPage);
    const fpExtra = pair(v, ref, `${v} − ${ref}: footprint MB`,
      (x, y) => mb(x.footprintKb) - mb(y.footprintKb), 1);
    const anonExtra = pair(v, ref, `${v} − ${ref}: anonymous MB`,
      (x, y) => (x.anonKb - y.anonKb) / MB, 1);
    pair(v, ref, `${v} − ${ref}: PSS MB (not judged)`, (x, y) => (x.pssKb - y.pssKb) / MB, 1);
    const fpChromium = pair(v, 'chromium', `${v} / chromium: footprint`,
      (x, y) => mb(x.footprintKb) / mb(y.footprintKb));
    const anonChromium = pair(v, 'chromium', `${v} / chromium: anonymous`,
      (x, y) => x.anonKb / y.anonKb);
    pair(v, 'chromium', `${v} / chromium: PSS (not judged)`, (x, y) => x.pssKb / y.pssKb);

    if (plain)
      goal(`${v}: server page ≤ 1.00 × ${ref} (median of the per-round ratio)`, plain.values, (x) => x <= 1.0,
        (j) => measuredText(j, 2));
    if (shownLag)
      goal(`${v}: window shown ≤ ${ref}'s + 10 ms`, shownLag.values, (x) => x <= 10,
        (j) => measuredText(j, 0, ' ms'));
    if (plain)
      goal(`${v}: server page ≤ 1.10 × ${ref}`, plain.values, (x) => x <= 1.1,
        (j) => measuredText(j, 2));
    if (allowed && plain)
      goal(`${v}: server page ≤ 1.05 × (${ref} + ${kPacingMs} ms)`, allowed.values, (x) => x <= 1.05,
        (j) => `${measuredText(j, 2)} (plain ratio ${plain.median.toFixed(2)})`);
    if (spawnLead)
      goal(`${v}: Node spawned no later than ${ref}'s window is shown`, spawnLead.values,
        (x) => x <= 0, (j) => `${measuredText(j, 0, ' ms')} (spawn ${fmt(s(v, (x) => x.spawn))}, ` +
          `shown ${fmt(s(ref, (x) => x.shown))})`);
    if (fpExtra)
      goal(`${v}: footprint ≤ ${ref} + 5 MB`, fpExtra.values, (x) => x <= 5,
        (j) => measuredText(j, 1, ' MB'));
    if (anonExtra)
      goal(`${v}: anonymous memory ≤ ${ref} + 10 MB`, anonExtra.values, (x) => x <= 10,
        (j) => measuredText(j, 1, ' MB'));
    if (fpChromium)
      goal(`${v}: footprint ≤ 0.6 × chromium`, fpChromium.values, (x) => x <= 0.6,
        (j) => measuredText(j, 2));
    if (anonChromium)
      goal(`${v}: anonymous memory ≤ 0.6 × chromium`, anonChromium.values, (x) => x <= 0.6,
        (j) => measuredText(j, 2));
    const exitValues = col(rounds, v, (x) => x.exit);
    goal(`${v}: exit < 100 ms`, exitValues, (x) => x < 100,
      (j) => `${measuredText(j, 1)} ms (max ${j.max.toFixed(1)})`);
  }
  out.push('\n### Ratios and differences, round by round (median (min–max))\n');
  out.push('Each Vantorel candidate is judged against the bare program with the same compositing ' +
    'setting that Vantorel has on this machine.\n');
  out.push(table(['ratio', 'value', '95% interval of the median (bootstrap)'], ratios));

  out.push('\n### 4. Second launch until it has exited 0 (hyperfine, every run of every round)\n');
  const handRows = [];
  for (const v of vantorels) {
    const handValues = col(rounds, v, (x) => x.handOver || []).flat();
    const hand = summary(handValues);
    if (!hand) continue;
    handRows.push([`${v}, handing over to the running copy`, fmt(hand, 1), String(hand.n)]);
    goal(`${v}: second launch < 50 ms`, handValues, (x) => x < 50, (j) => `${measuredText(j, 1)} ms`);
  }
  const floor = summary(vantorels.flatMap((v) => col(rounds, v, (x) => x.execFloor || []).flat()));
  handRows.push(['bench_exec_floor: links WebKitGTK, returns at once', fmt(floor, 1),
    String(floor?.n ?? 0)]);
  out.push(table(['program', 'ms median (min–max)', 'runs'], handRows));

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
    const ref = judgedReference(n);
    const w = s(n, (x) => x.idle?.wakeups);
    const msValues = col(rounds, n, (x) => x.idle?.ms).filter((x) => x !== undefined);
    if (w)
      goal(`${n}: no CPU while idle (whole UI process, library threads included)`, msValues,
        (x) => x === 0 && w.median === 0, (j) => `${measuredText(j, 2)} ms, ${w.median} wakeups`);
    const ownValues = col(rounds, n, (x) => x.idle?.ownWakeups).filter((x) => x !== undefined);
    goal(`${n}: no wakeups while idle on the main and unnamed threads (its own code)`, ownValues,
      (x) => x === 0, (j) => `${measuredText(j, 0)} (max ${j.max})`);
    const rown = s(ref, (x) => x.idle?.ownWakeups);
    // Idle is sampled in the same rounds for both, so the difference is per round.
    const ownLead = perRound(rounds, n, ref, (x, y) => x.idle?.ownWakeups - y.idle?.ownWakeups);
    if (rown)
      goal(`${n}: idle wakeups of main and unnamed threads not above ${ref}'s ` +
        '(what GTK and WebKit do by themselves)', ownLead, (x) => x <= 0,
        (j) => `${measuredText(j, 0)} per round (${s(n, (x) => x.idle?.ownWakeups).median} vs ${rown.median})`);
  }

  if (has('vantorel') && has('vantorel-base')) {
    out.push('\n### Against the base build (vantorel-base, same rounds): median of each\n');
    const both = (label, f, digits) => {
      const a = s('vantorel', f);
      const b = s('vantorel-base', f);
      return [label, a ? a.median.toFixed(digits) : 'n/a', b ? b.median.toFixed(digits) : 'n/a'];
    };
    const handOf = (n) => summary(col(rounds, n, (x) => x.handOver || []).flat());
    const hv = handOf('vantorel');
    const hb = handOf('vantorel-base');
    out.push(table(['figure', 'vantorel', 'vantorel-base'], [
      both('Node spawned, ms', (x) => x.spawn, 0),
      both('server page loaded, ms', (x) => x.serverPage, 0),
      both('footprint, MB', (x) => mb(x.footprintKb), 1),
      both('anonymous, MB', (x) => x.anonKb / MB, 1),
      both('exit, ms', (x) => x.exit, 1),
      ['second launch, ms', hv ? hv.median.toFixed(1) : 'n/a', hb ? hb.median.toFixed(1) : 'n/a'],
      both('idle CPU, ms (schedstat)', (x) => x.idle?.ms, 2),
      both('idle wakeups, main and unnamed threads', (x) => x.idle?.ownWakeups, 0),
    ]));
  }

  out.push('\n### 6. Cold start: the page cache dropped before each launch\n');
  if (opts.coldWhyNot) {
    out.push(`Not measured: ${opts.coldWhyNot}.`);
  } else {
    out.push(`${opts.coldRounds.length} interleaved rounds, \`sync\` and ` +
      '`echo 3 > /proc/sys/vm/drop_caches` before every launch.\n');
    out.push(figureTables(opts.coldRounds, names));
    const coldRatios = [];
    for (const v of vantorels) {
      const ref = judgedReference(v);
      if (!has(ref)) continue;
      const r = summary(perRound(opts.coldRounds, v, ref, (x, y) => x.serverPage / y.serverPage));
      coldRatios.push([`${v} / ${ref}: server page, cold`, fmt(r, 2)]);
    }
    out.push('\n' + table(['ratio', 'value'], coldRatios));
  }

  const guard = guardRows(opts.guardJson);
  if (guard.length) {
    out.push('\n### 7. Navigation guard (Google Benchmark)\n');
    out.push('"decision" is the guard on a URL parsed beforehand; "hook" is what the window\'s ' +
      'navigation hook runs for every target: the URL parser, then the decision.\n');
    out.push(table(['benchmark', 'target', 'ns per call', 'allocations per call'], guard));
    const worstOf = (rows, i) => Math.max(...rows.map((g) => Number(g[i])));
    const decisions = guard.filter((g) => g[0] === 'decision');
    const hook = guard.filter((g) => g[0] === 'hook');
    if (decisions.length)
      goals.push(['guard decision: zero allocations',
        `${worstOf(decisions, 3)} (≤ ${worstOf(decisions, 2)} ns)`,
        tag(worstOf(decisions, 3) === 0)]);
    if (hook.length)
      goals.push(['navigation hook (parse + decision): reported, no goal of its own',
        `up to ${worstOf(hook, 3)} allocations, ≤ ${worstOf(hook, 2)} ns`, '—']);
  }

  out.push('\n### Where it goes, last round: PSS kB per process; when each process had ended after SIGTERM (ms)\n');
  const last = rounds.at(-1) || {};
  out.push(table(['candidate', 'PSS per process', 'ended after SIGTERM'],
    names.filter((n) => last[n] && !last[n].error)
      .map((n) => [n, last[n].parts, last[n].exitOrder])));

  out.push('\n### Goals\n');
  out.push('A goal counts as met only when the upper end of the 95% bootstrap interval of its ' +
    'median (round by round) meets it too; "not shown" where only the median does.\n');
  out.push(table(['goal', 'measured: median [95% interval]', ''], goals));
  out.push('\n' + plainWords(goals));
  return out.join('\n') + '\n';
}
