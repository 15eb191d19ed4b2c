// The start page as a browser renders it (headless Chromium): structure, the
// dark and light colour sets, the "pulse" animation and reduced motion, and vtFail.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { sourceDir, shotPath, colourCounts, pixelsNear } from './lib/vantorel.mjs';
import { launchChromium } from './lib/chromium.mjs';

const PAGE = pathToFileURL(path.join(sourceDir, 'ui', 'index.html')).href;

const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;
const SETS = {
  dark: { bg: '#12162f', fg: '#eef0ff', mut: '#9aa3d6', acc: '#ffd666', bad: '#ff8b8b' },
  light: { bg: '#f4f5ff', fg: '#1b2040', mut: '#5a6290', acc: '#b07a00', bad: '#b3261e' },
};

// Everything a check needs, read from the page in one go.
const READ_PAGE = `(() => {
  const $ = (id) => document.getElementById(id);
  const cs = (el) => getComputedStyle(el);
  const star = $('star');
  const anims = star.getAnimations().map((a) => {
    const t = a.effect.getTiming();
    return {
      // A CSS animation's timing function applies per key frame.
      name: a.animationName, duration: t.duration, easing: cs(star).animationTimingFunction,
      iterations: t.iterations === Infinity ? 'Infinity' : t.iterations,
      mid: a.effect.getKeyframes().filter((k) => k.offset === 0.5)
        .map((k) => ({ opacity: k.opacity, transform: k.transform })),
    };
  });
  const err = $('err');
  return {
    doctype: document.doctype && document.doctype.name, lang: document.documentElement.lang,
    charset: document.characterSet, title: document.title,
    viewport: document.querySelector('meta[name=viewport]').content,
    mainChildren: [...document.querySelector('main').children].map((e) => e.tagName + '#' + e.id),
    scripts: document.scripts.length, styles: document.querySelectorAll('style').length,
    colorScheme: cs(document.documentElement).colorScheme,
    body: { bg: cs(document.body).backgroundColor, fg: cs(document.body).color,
            font: cs(document.body).fontFamily, size: cs(document.body).fontSize,
            lineHeight: cs(document.body).lineHeight, display: cs(document.body).display,
            align: cs(document.body).textAlign, placeItems: cs(document.body).placeItems },
    main: { maxWidth: cs(document.querySelector('main')).maxWidth,
            padding: cs(document.querySelector('main')).padding },
    star: { text: star.textContent, hidden: star.getAttribute('aria-hidden'), cls: star.className,
            color: cs(star).color, size: cs(star).fontSize, anim: cs(star).animationName,
            inline: star.style.animation, anims },
    h1: { text: $('title').textContent, size: cs($('title')).fontSize, margin: cs($('title')).margin },
    sub: { text: $('sub').textContent, color: cs($('sub')).color, margin: cs($('sub')).margin },
    err: { role: err.getAttribute('role'), hidden: err.hidden, text: err.textContent,
           elements: err.children.length, height: err.getBoundingClientRect().height,
           display: cs(err).display, color: cs(err).color, whiteSpace: cs(err).whiteSpace,
           align: cs(err).textAlign, marginTop: cs(err).marginTop },
  };
})()`;

let browser;
test.before(async () => {
  browser = await launchChromium();
});
test.after(async () => {
  await browser?.close();
});

async function open(features) {
  const page = await browser.newPage();
  await page.emulate(features);
  await page.goto(PAGE);
  return page;
}

test('structure and starting texts', async () => {
  const p = await (await open({ 'prefers-color-scheme': 'dark' })).evaluate(READ_PAGE);
  assert.equal(p.doctype, 'html');
  assert.equal(p.lang, 'en');
  assert.equal(p.charset, 'UTF-8');
  assert.equal(p.title, 'Vantorel');
  assert.equal(p.viewport, 'width=device-width, initial-scale=1');
  assert.deepEqual(p.mainChildren, ['DIV#star', 'H1#title', 'P#sub', 'DIV#err']);
  assert.equal(p.scripts, 1);
  assert.equal(p.styles, 1);
  assert.equal(p.colorScheme, 'dark light');
  assert.deepEqual([p.star.text, p.star.hidden, p.star.cls], ['\u2605', 'true', 'star']);
  assert.equal(p.h1.text, 'Starting Vantorel...');
  assert.equal(p.sub.text, 'Starting the local server. This takes a few seconds.');
  assert.deepEqual([p.err.role, p.err.hidden, p.err.text], ['alert', true, '']);
  // Hidden: it takes no space and is not announced.
  assert.deepEqual([p.err.display, p.err.height], ['none', 0]);
  // Layout and type (16 px root: 1 rem = 16 px).
  assert.deepEqual(
    [p.body.size, p.body.lineHeight, p.body.display, p.body.align, p.body.placeItems],
    ['16px', '24px', 'grid', 'center', 'center'],
  );
  assert.equal(p.body.font, 'system-ui, "Segoe UI", sans-serif');
  assert.deepEqual([p.main.maxWidth, p.main.padding], ['544px', '0px 24px']);
  assert.deepEqual([p.star.size, p.h1.size, p.h1.margin], ['48px', '20px', '8px 0px 4px']);
  assert.equal(p.sub.margin, '4px 0px');
});

for (const scheme of ['dark', 'light']) {
  test(`${scheme} colour set, pulsing star`, async () => {
    const page = await open({ 'prefers-color-scheme': scheme, 'prefers-reduced-motion': 'no-preference' });
    const p = await page.evaluate(READ_PAGE);
    const set = SETS[scheme];
    assert.equal(p.body.bg, rgb(set.bg));
    assert.equal(p.body.fg, rgb(set.fg));
    assert.equal(p.sub.color, rgb(set.mut));
    assert.equal(p.star.color, rgb(set.acc));
    assert.equal(p.err.color, rgb(set.bad));
    assert.deepEqual(p.star.anims, [{
      name: 'pulse', duration: 1600, easing: 'ease-in-out', iterations: 'Infinity',
      mid: [{ opacity: '0.45', transform: 'scale(0.94)' }],
    }]);
    // What a person sees: the page background fills the screen.
    const counts = colourCounts(await page.screenshot(shotPath(`start-${scheme}.png`)));
    assert.ok(pixelsNear(counts, set.bg) > 0.9 * 1440 * 900, `${set.bg} fills the page`);
  });
}

test('reduced motion: the star does not pulse from the first frame', async () => {
  const page = await open({ 'prefers-color-scheme': 'dark', 'prefers-reduced-motion': 'reduce' });
  const p = await page.evaluate(READ_PAGE);
  assert.equal(p.star.anim, 'none');
  assert.deepEqual(p.star.anims, []);
  // Still at full opacity: the star's own colour is on screen.
  const counts = colourCounts(await page.screenshot(shotPath('start-reduced-motion.png')));
  assert.ok(pixelsNear(counts, SETS.dark.acc) > 100, 'the star in full colour');
});

for (const scheme of ['dark', 'light']) {
  test(`vtFail shows the message as plain text (${scheme})`, async () => {
    const page = await open({ 'prefers-color-scheme': scheme, 'prefers-reduced-motion': 'no-preference' });
    const message = 'first line\n<b style="color:#00ff00">second</b> & "third" \\ line';
    await page.evaluate(`window.vtFail(${JSON.stringify(message)})`);
    const p = await page.evaluate(READ_PAGE);
    assert.equal(p.h1.text, 'Vantorel could not start');
    assert.equal(p.sub.text, 'Nothing was changed on your computer.');
    assert.equal(p.err.hidden, false);
    assert.equal(p.err.text, message);
    assert.equal(p.err.elements, 0, 'no markup was parsed');
    assert.deepEqual([p.err.display, p.err.whiteSpace, p.err.align, p.err.marginTop],
      ['block', 'pre-wrap', 'left', '16px']);
    assert.ok(p.err.height >= 2 * 24, 'two lines high at least');
    assert.equal(p.err.color, rgb(SETS[scheme].bad));
    assert.match(p.star.inline, /\bnone\b/, 'the star\'s own style has no animation');
    assert.equal(p.star.anim, 'none');
    assert.deepEqual(p.star.anims, [], 'the star stopped pulsing');
    assert.equal(p.title, 'Vantorel');
    const counts = colourCounts(await page.screenshot(shotPath(`fail-${scheme}.png`)));
    assert.ok(pixelsNear(counts, SETS[scheme].bad) > 100, 'the message in the error colour');
    assert.equal(pixelsNear(counts, '#00ff00', 40), 0, 'the markup did not colour anything');

    // A second call replaces the message.
    await page.evaluate('window.vtFail(42)');
    assert.equal((await page.evaluate(READ_PAGE)).err.text, '42');
  });
}
