// Medians and the printed table.

export function summary(values) {
  const v = values.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (v.length === 0) return null;
  const mid = Math.floor(v.length / 2);
  const median = v.length % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
  return { median, min: v[0], max: v[v.length - 1], n: v.length };
}

export function fmt(s, digits = 0) {
  if (!s) return 'n/a';
  const f = (x) => x.toFixed(digits);
  return `${f(s.median)} (${f(s.min)}–${f(s.max)})`;
}

/// A Markdown table from a header row and rows of cells.
export function table(header, rows) {
  const line = (cells) => `| ${cells.join(' | ')} |`;
  return [line(header), line(header.map(() => '---')), ...rows.map(line)].join('\n');
}

/// A small seeded generator (mulberry32), so that a report's intervals can be
/// computed again from its rounds.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/// The 95% percentile bootstrap interval of the median of `values`:
/// { low, high }, or null with fewer than two values.
export function medianInterval(values, { resamples = 10000, seed = 1 } = {}) {
  const v = values.filter((x) => Number.isFinite(x));
  if (v.length < 2) return null;
  const random = generator(seed);
  const medians = new Float64Array(resamples);
  const draw = new Float64Array(v.length);
  for (let i = 0; i < resamples; i++) {
    for (let j = 0; j < v.length; j++) draw[j] = v[Math.floor(random() * v.length)];
    draw.sort();
    const mid = draw.length >> 1;
    medians[i] = draw.length % 2 ? draw[mid] : (draw[mid - 1] + draw[mid]) / 2;
  }
  medians.sort();
  const at = (q) => medians[Math.min(resamples - 1, Math.floor(q * resamples))];
  return { low: at(0.025), high: at(0.975) };
}

/// Fisher–Yates: a new array with the items of `list` in random order.
export function shuffled(list, random = Math.random) {
  const out = [...list];
  for (let i = out.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}
