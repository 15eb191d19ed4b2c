// Without a GPU render node the web processes start with WebKit's compositing
// switched off in their environment, so they do not set up software GL first;
// a value the user set is left alone.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  requireDisplay, tempHome, launchEnv, launch, waitFor, waitForWindow, programPid, descendants, cleanUp,
} from './lib/vantorel.mjs';

const VARIABLE = 'WEBKIT_DISABLE_COMPOSITING_MODE';

function hasRenderNode() {
  let names;
  try {
    names = fs.readdirSync('/dev/dri');
  } catch {
    return false;
  }
  // As the program judges it: a node counts only when it opens.
  return names.filter((n) => n.startsWith('renderD')).some((n) => {
    try {
      fs.closeSync(fs.openSync(`/dev/dri/${n}`, fs.constants.O_RDWR));
      return true;
    } catch {
      return false;
    }
  });
}

/** The environment of each web process of `pid`, as maps. */
function webProcessEnvironments(pid) {
  const envs = [];
  for (const child of descendants(pid)) {
    try {
      if (path.basename(fs.readlinkSync(`/proc/${child}/exe`)) !== 'WebKitWebProcess') continue;
      const text = fs.readFileSync(`/proc/${child}/environ`, 'latin1');
      envs.push(new Map(text.split('\0').filter(Boolean).map((kv) => {
        const i = kv.indexOf('=');
        return [kv.slice(0, i), kv.slice(i + 1)];
      })));
    } catch {} // gone meanwhile
  }
  return envs;
}

const cases = [
  { name: 'set by the program when there is no render node', given: undefined, want: hasRenderNode() ? undefined : '1' },
  { name: "the user's own value is kept", given: '0', want: '0' },
];

for (const c of cases) {
  test(`${VARIABLE} of the web process: ${c.name}`, async (t) => {
    requireDisplay();
    const home = tempHome();
    const env = launchEnv(home);
    delete env[VARIABLE];
    if (c.given !== undefined) env[VARIABLE] = c.given;
    const app = launch({ args: ['--vt-dir', 'examples/hello'], env });
    t.after(() => cleanUp(app, home));

    await waitForWindow(app);
    const envs = await waitFor(() => {
      const found = webProcessEnvironments(programPid(app));
      return found.length > 0 && found;
    }, { what: 'a web process of the window' });
    for (const e of envs) assert.equal(e.get(VARIABLE), c.want);
  });
}
