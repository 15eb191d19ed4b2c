// The private /tmp the update tests start the program in: it hides the
// machine's /tmp (and so other copies' single-instance socket) but keeps the
// checkout and build folder reachable when they lie under /tmp, as in a clone
// made there.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { privateTmpWrapper } from './lib/update.mjs';

const available = privateTmpWrapper([]).length > 0;

test('folders under /tmp stay reachable, the rest of /tmp is private', { skip: !available && 'needs unshare (root)' }, (t) => {
  const outer = fs.mkdtempSync('/tmp/vt-private-tmp-');
  t.after(() => fs.rmSync(outer, { recursive: true, force: true }));
  // Names a shell would split or unquote.
  const kept = [path.join(outer, 'clone'), path.join(outer, "it's a build")];
  for (const dir of kept) {
    fs.mkdirSync(dir);
    fs.writeFileSync(path.join(dir, 'run.sh'), '#!/bin/sh\necho "ran $0"\n', { mode: 0o755 });
  }
  const hidden = path.join(outer, 'hidden');
  fs.writeFileSync(hidden, 'x');
  const written = `/tmp/vt-private-tmp-written-${process.pid}`;

  const wrapper = privateTmpWrapper(kept);
  const inside = (...command) =>
    execFileSync(wrapper[0], [...wrapper.slice(1), ...command], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });

  for (const dir of kept) {
    const script = path.join(dir, 'run.sh');
    assert.equal(inside(script), `ran ${script}\n`, 'a program in a kept folder runs');
  }
  assert.equal(inside('sh', '-c', 'test -e "$1" && echo seen || echo hidden', 'sh', hidden), 'hidden\n');
  inside('sh', '-c', 'touch "$1" && test -e "$1"', 'sh', written);
  assert.ok(!fs.existsSync(written), 'a file made in the private /tmp stays there');
  // Nothing of the program's command line is left open for it.
  assert.equal(inside('sh', '-c', 'test -e /proc/self/fd/3 && echo open || echo closed'), 'closed\n');
});
