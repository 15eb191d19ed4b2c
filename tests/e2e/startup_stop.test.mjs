// A start that cannot build the application stops with status 101 and the stop
// text on standard error, before any window or server exists.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { tempHome, launchEnv, launch, exitWithin, cleanUp } from './lib/vantorel.mjs';

test('without a display: "error while building Vantorel", status 101, nothing started', async (t) => {
  const home = tempHome();
  const env = launchEnv(home);
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const app = launch({ args: ['--vt-dir', 'examples/hello'], env });
  t.after(() => cleanUp(app, home));

  const end = await exitWithin(app);
  assert.deepEqual(end, { code: 101, signal: null });
  const lines = app.output().trimEnd().split('\n');
  assert.match(lines.at(-1), /^error while building Vantorel: .+/);
  assert.equal(fs.existsSync(home.dataDir), false, 'no server was started');
});
