// The window lookups of the tests while another client makes windows come and
// go every 20 ms (windows vanish during each walk of the display): a shown
// window is found every time, with and without a window manager, and a
// display that cannot be read is an error, never "no window".
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import {
  requireDisplay, e2eTool, waitFor, findWindows, lookUpWindows, listWindows, listWindowsNow,
} from './lib/vantorel.mjs';
import { hasOpenbox, managed, startOpenbox } from './lib/openbox.mjs';

const TITLE = 'steady window';
const LOOKUPS = 20;

/** Starts the fixture client; it ends with test `t`. */
function startClient(t, ...args) {
  const proc = spawn(e2eTool('x_churn'), args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  proc.stdout.on('data', (d) => (out += d));
  proc.stderr.on('data', (d) => (out += d));
  const exited = new Promise((resolve) => proc.on('exit', resolve));
  t.after(async () => {
    if (proc.exitCode === null && proc.signalCode === null) proc.kill();
    await exited;
  });
  return { pid: proc.pid, output: () => out };
}

const cycles = (client) => (client.output().match(/^cycle \d+$/gm) || []).length;

async function lookupsAmidChurn(t) {
  const steady = startClient(t, 'steady', TITLE);
  const shown = await waitFor(() => (steady.output().match(/^shown (\d+)$/m) || [])[1], {
    what: `the steady window to show (client output: ${JSON.stringify(steady.output())})`,
  });
  const churn = startClient(t, 'churn');
  await waitFor(() => cycles(churn) >= 3, { what: 'the churning client to run' });
  for (let i = 1; i <= LOOKUPS; i++) {
    const before = cycles(churn);
    assert.deepEqual(findWindows(steady.pid, TITLE), [shown], `lookup ${i} (waiting)`);
    assert.deepEqual(await lookUpWindows(steady.pid, TITLE), [shown], `lookup ${i}`);
    // Windows came and went across this lookup.
    await waitFor(() => cycles(churn) > before, { what: `the churning client to go on after lookup ${i}` });
  }
}

test('a shown window is found every time while other windows come and go', async (t) => {
  requireDisplay();
  assert.equal(await managed(), false, 'no window manager runs on this display before the test');
  await lookupsAmidChurn(t);
});

test('the same under a window manager (openbox), which frames each window',
  { skip: !hasOpenbox() && 'needs openbox' }, async (t) => {
    requireDisplay();
    await startOpenbox(t);
    await lookupsAmidChurn(t);
  });

/** A display number no X server on this machine listens on. */
function unusedDisplay() {
  const sockets = fs.readFileSync('/proc/net/unix', 'utf8');
  for (let n = 9000; ; n++) if (!sockets.includes(`/.X11-unix/X${n}\n`)) return `:${n}`;
}

test('a display that cannot be opened makes every lookup fail', async () => {
  requireDisplay();
  // On the real display the same lookups answer.
  assert.ok(Array.isArray(await listWindows()));
  assert.ok(Array.isArray(findWindows(process.pid, '.*')));

  const display = unusedDisplay();
  const env = { ...process.env, DISPLAY: display };
  await assert.rejects(listWindows({ env }), /cannot open display/);
  assert.throws(() => listWindowsNow({ env }), /cannot open display/);
  const real = process.env.DISPLAY;
  process.env.DISPLAY = display;
  try {
    assert.throws(() => findWindows(process.pid, '.*'), /cannot open display/);
    await assert.rejects(lookUpWindows(process.pid, '.*'), /cannot open display/);
  } finally {
    process.env.DISPLAY = real;
  }
});
