// openbox as the window manager of a test, the same on every machine: its own
// configuration (openbox-rc.xml beside this file) and an empty home, not the
// configuration of whoever runs the tests.
import { execFile, execFileSync, spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { e2eTool, tempHome, waitFor } from './vantorel.mjs';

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

/**
 * Whether a live window manager has announced itself on the display (one that
 * ended leaves its root properties behind); throws when the display cannot be read.
 */
export function managed() {
  return new Promise((resolve, reject) => {
    execFile(e2eTool('x_windows'), ['--wm'], { encoding: 'utf8' }, (e, stdout, stderr) => {
      if (e) reject(new Error(`x_windows --wm failed: ${stderr || e.message}`));
      else resolve(JSON.parse(stdout).wm !== 0);
    });
  });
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
    async () => {
      if (failed || wm.exitCode !== null) {
        throw new Error(`openbox did not start: ${failed ? failed.message : `status ${wm.exitCode}`}`);
      }
      return await managed();
    },
    { timeoutMs: 10000, what: 'openbox to manage the screen' },
  );
  return wm;
}
