// The restart after an update: whenever the request comes before the exit has
// decided, the program is started again exactly once and the old process ends
// with status 0. The real shell's event loop runs in a check program that makes
// the request from another thread at the moment its argument names.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { requireDisplay, buildDir } from './lib/vantorel.mjs';

function runCheck(moment) {
  return new Promise((resolve) => {
    execFile(path.join(buildDir, 'relaunch_check'), [moment], { timeout: 60000 }, (err, stdout, stderr) => {
      resolve({ code: err ? err.code : 0, signal: err ? err.signal : null, stdout, stderr });
    });
  });
}

const cases = [
  { moment: 'running', what: 'while the loop runs', relaunches: 1 },
  { moment: 'twice', what: 'twice while the loop runs', relaunches: 1 },
  { moment: 'quitting', what: 'after the loop was asked to quit, before it returned', relaunches: 1 },
  { moment: 'ended', what: 'after the loop returned, before the exit decided', relaunches: 1 },
  { moment: 'none', what: 'never', relaunches: 0 },
];

for (const c of cases) {
  test(`restart requested ${c.what}: ${c.relaunches} relaunch(es), status 0`, async () => {
    requireDisplay();
    const r = await runCheck(c.moment);
    assert.deepEqual({ code: r.code, signal: r.signal }, { code: 0, signal: null }, r.stderr);
    const lines = r.stdout.split('\n').filter((l) => l !== '');
    assert.deepEqual(lines, Array(c.relaunches).fill('relaunched'), r.stderr);
  });
}
