// When the server cannot be started the start page shows why: checked on the
// screen as a person sees it (OCR of a screenshot, and the colours of the text).
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  requireDisplay, tempHome, launchEnv, launch, waitFor, waitForWindow, screenshot, colourCounts,
  pixelsNear, colourMask, textBands, readText, vantorelBin, cleanUp, shotPath,
} from './lib/vantorel.mjs';

// The error box's colour in the light and the dark colour set.
const BAD = ['#b3261e', '#ff8b8b'];

function canHideFiles() {
  try {
    execFileSync('unshare', ['--mount', '--fork', 'true'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

/** Screenshots the window until OCR reads `needle`; returns { shot, text }. */
async function waitForText(win, name, needle) {
  const shot = shotPath(name);
  let text = '';
  await waitFor(
    () => {
      text = readText(screenshot(shot, win));
      assert.notEqual(text, null, 'tesseract (OCR) is needed: scripts/install-deps.sh installs it');
      return text.includes(needle);
    },
    { timeoutMs: 20000, intervalMs: 500, what: `"${needle}" on screen; last read:\n${text}` },
  );
  return { shot, text };
}

function badColour(shot) {
  const counts = colourCounts(shot);
  const [light, dark] = BAD.map((c) => pixelsNear(counts, c, 8));
  return light >= dark ? { hex: BAD[0], pixels: light } : { hex: BAD[1], pixels: dark };
}

test('without Node.js the start page says Vantorel could not start', { skip: !canHideFiles() && 'needs unshare (root) to hide the machine\'s node' }, async (t) => {
  requireDisplay();
  const home = tempHome();
  const emptyPath = path.join(home.home, 'empty-bin');
  fs.mkdirSync(emptyPath);
  // Hide every fixed place Node.js is looked for in a mount namespace of this
  // launch only; PATH names an empty folder and HOME has no nvm.
  const hide = 'for f in /usr/bin/node /usr/local/bin/node /opt/homebrew/bin/node; do ' +
    '[ -e "$f" ] && mount --bind /dev/null "$f"; done; PATH="$VT_TEST_PATH" exec "$0" "$@"';
  const app = launch({
    command: ['unshare', '--mount', '--fork', 'sh', '-c', hide, vantorelBin],
    env: { ...launchEnv(home), VT_TEST_PATH: emptyPath },
  });
  t.after(() => cleanUp(app, home));

  const win = await waitForWindow(app);
  const { shot, text } = await waitForText(win, 'no-node.png', 'Vantorel could not start');
  assert.match(text, /Nothing was changed on your computer\./);
  assert.match(text, /Node\.js was not found/);
  assert.doesNotMatch(text, /Starting/);
  assert.ok(badColour(shot).pixels > 100, 'the message is drawn in the error colour');
});

test('a message of several lines with markup shows as plain text, lines left-aligned', async (t) => {
  requireDisplay();
  const home = tempHome();
  // The message names the VT_DIR folder, so markup and a line break in that
  // name reach the page inside the message.
  const folder = path.join(home.home, '<b style="color:#00ff00">bold</b>\n<i>second line</i> & "q" \\ z');
  const app = launch({ env: launchEnv(home, { VT_DIR: folder }) });
  t.after(() => cleanUp(app, home));

  const win = await waitForWindow(app);
  const { shot, text } = await waitForText(win, 'markup-message.png', 'Vantorel could not start');
  assert.match(text, /Nothing was changed on your computer\./);
  assert.match(text, /VT_DIR is set but has no server\.js/);
  // The start ended before the data folder is made, and nothing else made it.
  assert.equal(fs.existsSync(home.dataDir), false, `${home.dataDir} was created`);
  // The tags are read on screen as characters...
  assert.match(text, /<b\s/);
  assert.match(text, /<i>second line<\/i>/);
  // ...and were not applied: nothing is painted in the colour the markup names.
  assert.equal(pixelsNear(colourCounts(shot), '#00ff00', 40), 0, 'no green text');

  // The message's lines lie one under another, each starting at the same left edge.
  const lines = text.split('\n');
  const first = lines.findIndex((l) => l.includes('VT_DIR is set'));
  const second = lines.findIndex((l) => l.includes('second line'));
  assert.ok(first >= 0 && second > first, `"second line" below the first line:\n${text}`);
  const bad = badColour(shot);
  const bands = textBands(colourMask(shot, bad.hex));
  assert.equal(bands.length, 3, `three lines of error text: ${JSON.stringify(bands)}`);
  const lefts = bands.map((b) => b.left);
  assert.ok(Math.max(...lefts) - Math.min(...lefts) <= 3, `lines start at one left edge: ${lefts}`);
});
