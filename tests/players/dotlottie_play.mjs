// Reads a .lottie package back with dotlottie-js and plays it in the dotLottie
// player (@lottiefiles/dotlottie-web) in headless Chromium, loaded from the local
// install with its WebAssembly beside it, so nothing is fetched from the network.
//
//   node dotlottie_play.mjs PACKAGE [ANIMATION] [--frames F,F,...] [--compare ORIGINAL]
//                           [--theme ID]
//
// Prints one JSON object: the package's version and manifest, its entries in
// order with each one's SHA-256 (and, with --compare, the entries of ORIGINAL the
// same way), the animation's JSON, and for each frame asked the centre of the
// magenta pixels the player drew (the tests' follower is a magenta disc), in the
// animation's pixels.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { getDotLottieVersion, unzipDotLottie } from '@dotlottie/dotlottie-js';
import { launchChromium } from './chromium.mjs';

const args = process.argv.slice(2);
const option = (name) => {
  const i = args.indexOf(name);
  return i < 0 ? undefined : args.splice(i, 2)[1];
};
const frames = (option('--frames') || '').split(',').filter((f) => f !== '').map(Number);
const original = option('--compare');
const theme = option('--theme');
const [file, asked] = args;

async function entries(bytes) {
  return Object.entries(await unzipDotLottie(new Uint8Array(bytes))).map(([name, data]) => ({
    name, sha256: createHash('sha256').update(data).digest('hex') }));
}

const bytes = readFileSync(file);
const unzipped = await unzipDotLottie(new Uint8Array(bytes));
const version = await getDotLottieVersion(new Uint8Array(bytes));
const manifest = JSON.parse(new TextDecoder().decode(unzipped['manifest.json']));
const id = asked || manifest.initial?.animation || manifest.activeAnimationId || manifest.animations[0].id;
const folder = version === '2' ? 'a' : 'animations';
const animation = JSON.parse(new TextDecoder().decode(unzipped[`${folder}/${id}.json`]));
const result = { version, manifest, entries: await entries(bytes), animation: id, json: animation, frames: [] };
if (original) result.original = await entries(readFileSync(original));

if (frames.length > 0) {
  // The page, the player and the package served from this machine alone.
  const here = dirname(fileURLToPath(import.meta.url));
  const player = join(here, 'node_modules', '@lottiefiles', 'dotlottie-web', 'dist');
  const files = {
    '/index.js': [join(player, 'index.js'), 'text/javascript'],
    '/dotlottie-player.wasm': [join(player, 'dotlottie-player.wasm'), 'application/wasm'],
    '/package.lottie': [file, 'application/zip'],
    '/': [null, 'text/html'],
  };
  const page = `<!doctype html><html><body style="margin:0;background:#fff">
<canvas id="c" width="${animation.w}" height="${animation.h}" style="width:${animation.w}px;height:${animation.h}px"></canvas></body></html>`;
  const server = createServer((req, res) => {
    const found = files[req.url];
    if (!found) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': found[1] });
    res.end(found[0] ? readFileSync(found[0]) : page);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const base = `http://127.0.0.1:${server.address().port}`;
  const { context, close } = await launchChromium();
  try {
    const tab = await context.newPage();
    // Anything but this server is refused: the player must need nothing else.
    await tab.route('**/*', (route) =>
      route.request().url().startsWith(base) ? route.continue() : route.abort());
    await tab.goto(`${base}/`);
    await tab.evaluate(async ({ base, id }) => {
      const { DotLottie } = await import(`${base}/index.js`);
      DotLottie.setWasmUrl(`${base}/dotlottie-player.wasm`);
      const canvas = document.getElementById('c');
      window.player = new DotLottie({ canvas, src: `${base}/package.lottie`, animationId: id,
        autoplay: false, loop: false, useFrameInterpolation: false,
        renderConfig: { devicePixelRatio: 1, autoResize: false } });
      await new Promise((ok, fail) => {
        window.player.addEventListener('load', ok);
        window.player.addEventListener('loadError', (e) => fail(new Error(String(e.error))));
      });
    }, { base, id });
    // The theme, set as a user of the player sets one: the player says whether it
    // took it.
    if (theme) {
      result.theme = await tab.evaluate((theme) => {
        const taken = window.player.setTheme(theme);
        return taken ? window.player.activeThemeId ?? theme : null;
      }, theme);
    }
    for (const frame of frames) {
      const centre = await tab.evaluate(async ({ frame }) => {
        const player = window.player;
        await player.setFrame(frame);
        await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
        const canvas = document.getElementById('c');
        const ctx = canvas.getContext('2d');
        const { data, width, height } = ctx.getImageData(0, 0, canvas.width, canvas.height);
        let n = 0, sx = 0, sy = 0;
        for (let y = 0; y < height; ++y) {
          for (let x = 0; x < width; ++x) {
            const i = 4 * (y * width + x);
            if (data[i] > 200 && data[i + 1] < 80 && data[i + 2] > 200 && data[i + 3] > 200) {
              ++n; sx += x + 0.5; sy += y + 0.5;
            }
          }
        }
        return { frame, pixels: n, x: n ? sx / n : null, y: n ? sy / n : null,
                 shown: player.currentFrame, width: canvas.width, height: canvas.height };
      }, { frame });
      result.frames.push(centre);
    }
  } finally {
    await close();
    server.close();
  }
}
process.stdout.write(JSON.stringify(result) + '\n');
