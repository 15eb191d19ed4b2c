// What /proc says about a process tree: members, memory, CPU time and wakeups.
import fs from 'node:fs';

function read(path) {
  try {
    return fs.readFileSync(path, 'utf8');
  } catch {
    return null;
  }
}

/// Fields of /proc/<pid>/stat after the command name (index 0 is the state).
function statFields(path) {
  const text = read(path);
  if (text === null) return null;
  return text.slice(text.lastIndexOf(')') + 2).split(' ');
}

/// Whether the process has ended (gone, or a zombie nobody reaped yet).
export function gone(pid) {
  const f = statFields(`/proc/${pid}/stat`);
  return f === null || f[0] === 'Z' || f[0] === 'X';
}

/// The process and all its living descendants.
export function tree(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const f = statFields(`/proc/${name}/stat`);
    if (f === null || f[0] === 'Z') continue;
    const ppid = Number(f[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(name));
  }
  const out = [];
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    if (gone(pid)) continue;
    out.push(pid);
    stack.push(...(children.get(pid) || []));
  }
  return out;
}

/// The process's start time in ticks after boot: tells a pid from its reuse.
export function started(pid) {
  const f = statFields(`/proc/${pid}/stat`);
  return f ? f[19] : null;
}

export function comm(pid) {
  return (read(`/proc/${pid}/comm`) || '?').trim();
}

/// PSS, RSS and anonymous memory in kB summed over the processes, how many
/// were read, and the PSS of each ("name:kB"). PSS (and "private" pages)
/// change with every other process that maps the same libraries; anonymous
/// memory (heaps, buffers) does not.
export function memory(pids) {
  let pss = 0;
  let rss = 0;
  let anon = 0;
  let count = 0;
  const parts = [];
  for (const pid of pids) {
    const text = read(`/proc/${pid}/smaps_rollup`);
    if (text === null) continue;
    const p = Number(/^Pss:\s+(\d+)/m.exec(text)?.[1] || 0);
    pss += p;
    rss += Number(/^Rss:\s+(\d+)/m.exec(text)?.[1] || 0);
    anon += Number(/^Anonymous:\s+(\d+)/m.exec(text)?.[1] || 0);
    parts.push(`${comm(pid)}:${p}`);
    count++;
  }
  return { pssKb: pss, rssKb: rss, anonKb: anon, processes: count, parts: parts.join(' ') };
}

/// CPU of one process: the whole process in clock ticks (exited threads
/// included) and, per living thread, nanoseconds on a CPU and wakeups.
export function cpu(pid) {
  const f = statFields(`/proc/${pid}/stat`);
  const ticks = f ? Number(f[11]) + Number(f[12]) : 0;
  const threads = new Map();
  const process = comm(pid);
  let tids = [];
  try {
    tids = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    // the process ended
  }
  for (const tid of tids) {
    const sched = read(`/proc/${pid}/task/${tid}/schedstat`);
    const status = read(`/proc/${pid}/task/${tid}/status`) || '';
    const switches =
      Number(/voluntary_ctxt_switches:\s+(\d+)/.exec(status)?.[1] || 0) +
      Number(/nonvoluntary_ctxt_switches:\s+(\d+)/.exec(status)?.[1] || 0);
    const name = (read(`/proc/${pid}/task/${tid}/comm`) || '?').trim();
    threads.set(tid, {
      name: tid === String(pid) ? 'main' : name,
      // Threads the program or a library left unnamed carry the program's name.
      unnamed: tid !== String(pid) && name === process,
      ns: sched ? Number(sched.split(' ')[0]) : 0,
      switches,
    });
  }
  return { ticks, threads };
}

/// What happened between two cpu() readings: ms of CPU, wakeups, wakeups of
/// the main and unnamed threads (where the program's own code runs; the
/// libraries' helper threads are named), and the threads that woke.
export function cpuDelta(before, after, ticksPerSecond = 100) {
  let ns = 0;
  let wakeups = 0;
  let own = 0;
  const busy = [];
  for (const [tid, t] of after.threads) {
    const b = before.threads.get(tid) || { ns: 0, switches: 0 };
    const dns = t.ns - b.ns;
    const dsw = t.switches - b.switches;
    ns += dns;
    wakeups += dsw;
    if (t.name === 'main' || t.unnamed) own += dsw;
    if (dsw > 0 || dns > 0) busy.push(`${t.name}:${dsw}`);
  }
  return {
    ms: ns / 1e6,
    tickMs: ((after.ticks - before.ticks) * 1000) / ticksPerSecond,
    wakeups,
    ownWakeups: own,
    busy: busy.sort().join(' '),
  };
}

const kPageKb = 4;
const kEntriesPerRead = 1 << 16;
// Mappings above this (the vsyscall page) have no pagemap entries.
const kUserTop = 2 ** 47;

/// Adds the frame numbers of the present pages in [start, end) of the process
/// whose pagemap is open as `fd`; false when the kernel hides frame numbers.
function addFrames(fd, start, end, frames, buf) {
  let shown = true;
  for (let page = start / 4096; page < end / 4096; page += kEntriesPerRead) {
    const count = Math.min(kEntriesPerRead, end / 4096 - page);
    const got = fs.readSync(fd, buf, 0, count * 8, page * 8);
    for (let i = 0; i + 8 <= got; i += 8) {
      const high = buf.readUInt32LE(i + 4);
      if ((high & 0x80000000) === 0) continue;  // not present (or swapped)
      const pfn = (high & 0x7fffff) * 2 ** 32 + buf.readUInt32LE(i);
      if (pfn === 0) shown = false;
      else frames.add(pfn);
    }
  }
  return shown;
}

/// The tree's footprint: every physical page mapped by any of the processes,
/// counted once over the whole tree, from /proc/<pid>/pagemap (only mappings
/// whose smaps Rss is not 0 are read). Unlike PSS it does not change when
/// other programs map the same libraries. null with a reason when the kernel
/// does not give frame numbers (it needs CAP_SYS_ADMIN).
export function footprint(pids) {
  const frames = new Set();
  const buf = Buffer.alloc(kEntriesPerRead * 8);
  for (const pid of pids) {
    const smaps = read(`/proc/${pid}/smaps`);
    if (smaps === null) continue;
    let fd;
    try {
      fd = fs.openSync(`/proc/${pid}/pagemap`, 'r');
    } catch (e) {
      return { footprintKb: null, footprintWhyNot: `open pagemap: ${e.code}` };
    }
    try {
      let range = null;
      for (const line of smaps.split('\n')) {
        const m = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line);
        if (m) {
          range = [parseInt(m[1], 16), parseInt(m[2], 16)];
          continue;
        }
        if (range === null || !line.startsWith('Rss:')) continue;
        const [start, end] = range;
        range = null;
        if (Number(/(\d+)/.exec(line)[1]) === 0 || end > kUserTop) continue;
        if (!addFrames(fd, start, end, frames, buf)) {
          return { footprintKb: null, footprintWhyNot: 'pagemap hides frame numbers (needs root)' };
        }
      }
    } catch {
      // the process ended while it was read: what was read counts
    } finally {
      fs.closeSync(fd);
    }
  }
  return { footprintKb: frames.size * kPageKb };
}
