// The page (dist/web) in Debian's headless Chromium, served from a local static
// server and driven as a person would: a file set on #file, choices made, #follow
// clicked, the download's bytes read. They must be what the installed package's
// follow gives. Every request the page makes must go to its own origin.
//   THIMBLEROUTE_PACKAGE  the installed package's folder
//   THIMBLEROUTE_BIN      its command, as npm installed it
//   THIMBLEROUTE_WEB      the staged page (dist/web)
//   THIMBLEROUTE_PLAYERS  the players' install, with chromium.mjs beside it
//   THIMBLEROUTE_SOURCE   the repository
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, readFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { packageEntries } from '../compare.js';
import { serveFolder } from './static-server.js';

const { THIMBLEROUTE_PACKAGE, THIMBLEROUTE_BIN, THIMBLEROUTE_WEB, THIMBLEROUTE_PLAYERS, THIMBLEROUTE_SOURCE } = process.env;
const { follow } = await import(pathToFileURL(path.join(THIMBLEROUTE_PACKAGE, 'index.js')));
const { launchChromium } = await import(pathToFileURL(path.join(THIMBLEROUTE_PLAYERS, 'chromium.mjs')));

const work = mkdtempSync(path.join(tmpdir(), 'thimbleroute-page-'));
let server, browser, origin;
const requests = [];

before(async () => {
  server = await serveFolder(THIMBLEROUTE_WEB);
  origin = server.origin;
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(work, { recursive: true, force: true });
});

async function openPage() {
  const tab = await browser.context.newPage();
  const errors = [];
  tab.on('pageerror', (e) => errors.push(String(e)));
  // The page's requests and its worker's, as the browser makes them.
  tab.on('request', (request) => requests.push(request.url()));
  await tab.goto(`${origin}/index.html`);
  return { tab, errors };
}

// Sets a repository file on #file and waits until its choices are listed.
async function chooseFile(tab, relative) {
  await tab.setInputFiles('#file', path.join(THIMBLEROUTE_SOURCE, relative));
  await tab.waitForSelector('body[data-state="ready"]');
}

// Fills the page's controls in order: ids to a value (a select's label with
// {label}, a multiple select's values as an array, a checkbox's state as a
// boolean). Another animation of a package lists its own choices first.
async function makeChoices(tab, choices) {
  for (const [id, value] of Object.entries(choices)) {
    if (id === 'animation') {
      await tab.selectOption('#animation', value);
      await tab.waitForSelector('body[data-state="ready"]');
    } else if (typeof value === 'boolean') await tab.setChecked(`#${id}`, value);
    else if (Array.isArray(value) || typeof value === 'object') await tab.selectOption(`#${id}`, value);
    else if (await tab.$eval(`#${id}`, (e) => e.tagName === 'SELECT')) await tab.selectOption(`#${id}`, value);
    else await tab.fill(`#${id}`, value);
  }
}

async function followAndWait(tab) {
  await tab.click('#follow');
  await tab.waitForSelector('body[data-state="done"], body[data-state="error"]', { timeout: 120000 });
  return tab.evaluate(() => document.body.dataset.state);
}

async function download(tab) {
  const [file] = await Promise.all([tab.waitForEvent('download'), tab.click('#download')]);
  return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}

// The same bytes for a JSON file; for a package the same entries (a zip's
// bytes hold the time it was written).
function assertSameOutput(expected, actual, format) {
  if (format === 'json') {
    assert.equal(Buffer.from(actual).toString('utf8'), Buffer.from(expected).toString('utf8'));
    return;
  }
  const files = ['package', 'page'].map((n, i) => {
    const file = path.join(work, `${n}.lottie`);
    writeFileSync(file, [expected, actual][i]);
    return file;
  });
  assert.deepEqual(packageEntries(files[1]), packageEntries(files[0]));
}

const FOLLOWS = [
  { name: 'a path chosen, flipped, with its trail', file: 'scenes/lottie/road-and-car.json',
    choices: { path: { label: 'Road/Group 1/Path 1' }, follower: ['#1'], turn: '90', orient: 'flip', trail: true },
    options: { path: 'Road/Group 1/Path 1', followers: ['#1'], turn: 90, orient: 'flip', trail: true } },
  // Offered first when the file holds them: no path, the effect's instances.
  { name: 'the effect\'s own instances in an exported file', file: 'scenes/lottie/road-and-car-exported.json',
    choices: {}, options: {},
    offered: async (tab) => {
      assert.equal(await tab.inputValue('#path'), '');
      assert.ok(await tab.isVisible('#effect'));
      assert.match(await tab.textContent('#effect'), /Thimbleroute on Road, mask 1, moves Car/);
    } },
  { name: 'a package\'s animation, every frame keyed', file: 'fuzz/corpus/lottie/v2-stored.lottie',
    choices: { path: { label: 'Road/Group 1/Path 1' }, follower: ['#1'], keys: 'every-frame' },
    options: { path: 'Road/Group 1/Path 1', followers: ['#1'], keys: 'every-frame' } },
  // A path inside a precomposition runs on its own clock: not drawn over the player.
  { name: 'a package\'s other animation, its path in a precomposition', file: 'fuzz/corpus/lottie/v2-picture-theme.lottie',
    choices: { animation: 'b', path: { label: 'Ring/Circle/Path 1' }, follower: ['#1'] },
    options: { animation: 'b', path: 'Ring/Circle/Path 1', followers: ['#1'] }, drawn: false },
];

describe('the page follows as the package does', () => {
  for (const { name, file, choices, options, offered, drawn = true } of FOLLOWS) {
    test(name, async () => {
      const { tab, errors } = await openPage();
      await chooseFile(tab, file);
      await offered?.(tab);
      await makeChoices(tab, choices);
      assert.equal(await followAndWait(tab), 'done', await tab.textContent('main'));
      const source = readFileSync(path.join(THIMBLEROUTE_SOURCE, file));
      const expected = await follow(source, { ...options, file: path.basename(file) });
      const got = await download(tab);
      const stem = path.basename(file).replace(/\.[^.]*$/, '');
      assert.equal(got.name, `${stem}-follow.${expected.format}`);
      assertSameOutput(expected.output, got.bytes, expected.format);
      assert.match(await tab.textContent('#report'), new RegExp(expected.report[0].text.replace(/[().]/g, '\\$&')));
      // The result plays, with the followed path drawn (dashed) over it.
      await tab.waitForFunction(() => window.followed?.anim.isLoaded);
      assert.equal(Boolean(await tab.$('#player svg path[stroke-dasharray]')), drawn, 'the path drawn over the animation');
      assert.deepEqual(errors, []);
      await tab.close();
    });
  }
});

describe('a refusal, then a corrected follow', () => {
  test('a bad offset is refused beside #offset, and the file and choices stay', async () => {
    const { tab } = await openPage();
    await chooseFile(tab, 'scenes/lottie/road-and-car.json');
    const choices = { path: { label: 'Road/Group 1/Path 1' }, follower: ['#1'], turn: '90', offset: '0=10,x' };
    await makeChoices(tab, choices);
    assert.equal(await followAndWait(tab), 'error');
    const source = readFileSync(path.join(THIMBLEROUTE_SOURCE, 'scenes/lottie/road-and-car.json'));
    const options = { path: 'Road/Group 1/Path 1', followers: ['#1'], turn: 90, file: 'road-and-car.json' };
    const message = await follow(source, { ...options, offset: '0=10,x' }).then(() => null, (e) => e.message);
    assert.match(message, /^--offset/);
    assert.equal(await tab.textContent('#offset-refusal'), message);
    assert.equal(await tab.$eval('#offset-refusal', (e) => e.closest('.field').querySelector('#offset') !== null), true);
    assert.equal(await tab.textContent('#error'), '');
    assert.equal(await tab.inputValue('#turn'), '90');

    await makeChoices(tab, { offset: '0=10,59=90' });
    assert.equal(await followAndWait(tab), 'done');
    assert.equal(await tab.textContent('#offset-refusal'), '');
    const expected = await follow(source, { ...options, offset: '0=10,59=90' });
    assertSameOutput(expected.output, (await download(tab)).bytes, 'json');
    await tab.close();
  });

  test('a worker that fails is said so, and the next follow runs in a new one', async () => {
    const { tab } = await openPage();
    // The first worker fails while it follows, as one that runs out of memory
    // would; it reads the file as the page's worker does.
    let served = 0;
    await tab.route('**/worker.js', (route) => {
      if (served++ > 0) return route.continue();
      return route.fulfill({
        contentType: 'text/javascript',
        body: 'import "./worker.js?inner";\nconst answer = self.onmessage;\n' +
          'self.onmessage = (e) => { if (e.data.kind === "follow") throw new Error("out of memory"); ' +
          'return answer(e); };\n',
      });
    });
    await chooseFile(tab, 'scenes/lottie/road-and-car.json');
    await makeChoices(tab, { path: { label: 'Road/Group 1/Path 1' }, follower: ['#1'] });
    assert.equal(await followAndWait(tab), 'error');
    assert.match(await tab.textContent('#error'), /worker.*failed.*out of memory.*new worker/s);
    assert.equal(await tab.isEnabled('#follow'), true);
    assert.equal(await followAndWait(tab), 'done');
    assert.ok(served >= 2, 'a new worker was made');
    await tab.close();
  });
});

test('the command\'s --preview writes a page that plays the result as a file, the path over it', async () => {
  const source = path.join(work, 'road-and-car.json');
  copyFileSync(path.join(THIMBLEROUTE_SOURCE, 'scenes/lottie/road-and-car.json'), source);
  const folder = path.join(work, 'previews');
  const result = spawnSync(THIMBLEROUTE_BIN, [source, '--path', 'Road', '--follower', 'Car', '--turn', '90',
    '--preview', folder], { encoding: 'utf8' });
  assert.equal(result.status, 0, result.stderr);
  const page = path.join(folder, 'road-and-car-follow-preview.html');
  assert.match(result.stdout, new RegExp(`Wrote ${page}`));
  assert.ok(existsSync(path.join(folder, 'lottie.min.js')));
  const tab = await browser.context.newPage();
  const elsewhere = [];
  tab.on('request', (request) => request.url().startsWith('file:') || elsewhere.push(request.url()));
  await tab.goto(pathToFileURL(page).href);
  await tab.waitForFunction(() => window.preview?.anim.isLoaded);
  assert.ok(await tab.$('#player svg path[stroke-dasharray]'), 'the path is drawn over the animation');
  await tab.click('#play');
  assert.equal(await tab.evaluate(() => window.preview.anim.isPaused), true);
  await tab.evaluate(() => {
    const slider = document.getElementById('frame');
    slider.value = '30';
    slider.dispatchEvent(new Event('input'));
  });
  assert.equal(await tab.evaluate(() => window.preview.anim.currentFrame), 30);
  assert.match(await tab.textContent('#label'), /^frame 30 /);
  assert.deepEqual(elsewhere, []);
  await tab.close();
});

test('every request went to the page\'s own origin', () => {
  assert.ok(requests.some((url) => url.endsWith('/core.js')), 'the worker\'s requests are seen');
  const elsewhere = requests.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith(`blob:${origin}/`) &&
    !url.startsWith('data:'));
  assert.deepEqual(elsewhere, []);
});
