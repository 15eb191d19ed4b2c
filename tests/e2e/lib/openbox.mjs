// openbox as the window manager of a test, the same on every machine: its own
// configuration (openbox-rc.xml beside this file) and an empty home, not the
// configuration of whoever runs the tests.
import { execFileSync, spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { tempHome, waitFor } from './vantorel.mjs';

const config = path.join(path.dirname(fileURLToPath(import.meta.url)), 'openbox-rc.xml');

/** Whether openbox is installed. */
export function hasOpenbox() {
  try {
    execFileSync('openbox', ['--version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

function managed() {
  try {
    return execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { encoding: 'utf8' }).includes('window id');
  } catch {
    return false;
  }
}

/** Starts openbox on DISPLAY and waits until it manages the screen; it ends with test `t`. */
export async function startOpenbox(t) {
  const home = tempHome('vt-openbox-');
  const wm = spawn('openbox', ['--sm-disable', '--config-file', config], {
    stdio: 'ignore',
    env: { ...process.env, HOME: home.home, XDG_CONFIG_HOME: home.dataHome, XDG_CACHE_HOME: home.dataHome },
  });
  let failed = null;
  const exited = new Promise((resolve) => wm.on('close', resolve));
  wm.on('error', (e) => (failed = e));
  t.after(async () => {
    wm.kill();
    if (!failed) await exited;
    home.remove();
  });
  await waitFor(
    () => {
      if (failed || wm.exitCode !== null) {
        throw new Error(`openbox did not start: ${failed ? failed.message : `status ${wm.exitCode}`}`);
      }
      return managed();
    },
    { timeoutMs: 10000, what: 'openbox to manage the screen' },
  );
  return wm;
}
