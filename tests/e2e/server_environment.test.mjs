// The server starts with the environment Vantorel was launched with, plus
// VT_HOME and VT_APP, and nothing the program set for itself (WebKit's
// compositing switch on a machine without a GPU render node among them).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { requireDisplay, tempHome, launchEnv, launch, waitFor, cleanUp } from './lib/vantorel.mjs';

const fixture = path.join(path.dirname(new URL(import.meta.url).pathname), 'fixtures', 'environment');
const COMPOSITING = 'WEBKIT_DISABLE_COMPOSITING_MODE';

const cases = [
  { name: 'nothing of WebKit given', given: {} },
  { name: "the user's own compositing value", given: { [COMPOSITING]: '0' } },
  { name: 'stale VT_HOME and VT_APP', given: { VT_HOME: '/nowhere', VT_APP: '0' } },
];

for (const c of cases) {
  test(`server environment: the launch's plus VT_HOME and VT_APP (${c.name})`, async (t) => {
    requireDisplay();
    const home = tempHome();
    const env = launchEnv(home, c.given);
    if (!(COMPOSITING in c.given)) delete env[COMPOSITING];
    const app = launch({ args: ['--vt-dir', fixture], env });
    t.after(() => cleanUp(app, home));

    const file = path.join(home.dataDir, 'server-environment.json');
    const seen = await waitFor(() => fs.existsSync(file) && JSON.parse(fs.readFileSync(file, 'utf8')), {
      what: 'the server to write its environment',
    });
    assert.deepEqual(seen, { ...env, VT_HOME: home.dataDir, VT_APP: '1' });
  });
}
