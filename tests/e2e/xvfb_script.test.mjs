// The display scripts/xvfb.sh starts for the tests lives on when its last
// client leaves. An X server that resets then refuses a program started at
// that moment ("cannot open the display"), as when the program restarts
// itself; a reset also wipes the root window's properties, which is what this
// test looks at.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { sourceDir } from './lib/vantorel.mjs';

test('the display keeps its state after its last client has left', async () => {
  // One client sets a property on the root window and leaves; the server had
  // no other client. A later client reads the property back.
  const script = `set -e
source ${JSON.stringify(path.join(sourceDir, 'scripts/xvfb.sh'))}
start_xvfb
trap 'kill "$xvfb_pid"' EXIT
xprop -root -f _VT_TEST_KEPT 8s -set _VT_TEST_KEPT kept
xprop -root _VT_TEST_KEPT`;
  const env = { ...process.env };
  delete env.DISPLAY;
  const out = await new Promise((resolve, reject) => {
    execFile('bash', ['-c', script], { env, encoding: 'utf8', timeout: 120000 }, (e, stdout, stderr) =>
      (e ? reject(new Error(`${e.message}\n${stdout}${stderr}`)) : resolve(stdout)));
  });
  assert.equal(out, '_VT_TEST_KEPT(STRING) = "kept"\n');
});
