// Where lottie-web itself places layers: loads a Lottie file into lottie-web (the
// local install) in a headless Chromium page, stops at each frame asked for,
// fractional ones included, and prints each named layer's composed matrix (its
// own transform and its parents', as the player draws it) as JSON:
//   {"frames": [{"frame": 0.25, "layers": {"Car": [a, b, c, d, e, f]}}, ...]}
// where a point (x, y) of the layer lands at (a x + c y + e, b x + d y + f).
//
//   node lottie_web_state.mjs FILE.json FROM:TO:STEP LAYER [LAYER...]
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { launchChromium } from './chromium.mjs';

const [file, range, ...names] = process.argv.slice(2);
if (!file || !range || names.length === 0) {
  console.error('usage: node lottie_web_state.mjs FILE.json FROM:TO:STEP LAYER [LAYER...]');
  process.exit(2);
}
const [from, to, step] = range.split(':').map(Number);
const frames = [];
for (let k = 0; from + k * step <= to + 1e-9; ++k) frames.push(from + k * step);

const require = createRequire(import.meta.url);
const player = require.resolve('lottie-web/build/player/lottie_svg.min.js');
const animation = JSON.parse(readFileSync(file, 'utf8'));

const { context, close } = await launchChromium();
try {
  const page = await context.newPage();
  await page.setContent('<div id="stage"></div>');
  await page.addScriptTag({ path: player });
  const result = await page.evaluate(({ animation, frames, names }) => {
    const anim = lottie.loadAnimation({
      container: document.getElementById('stage'),
      renderer: 'svg',
      loop: false,
      autoplay: false,
      animationData: animation,
    });
    const elements = anim.renderer.elements;
    const found = {};
    for (const name of names) {
      const index = animation.layers.findIndex((layer) => layer.nm === name);
      if (index < 0) throw new Error(`no layer named ${name} in the root composition`);
      found[name] = index;
    }
    const out = [];
    for (const frame of frames) {
      // Frames of the composition; lottie-web counts from its in-point and draws
      // sub-frames as they are.
      anim.goToAndStop(frame - anim.firstFrame, true);
      const layers = {};
      for (const name of names) {
        const element = elements[found[name]];
        const p = element.finalTransform.mat.props;
        layers[name] = [p[0], p[1], p[4], p[5], p[12], p[13]];
      }
      out.push({ frame, layers });
    }
    return { subframes: anim.isSubframeEnabled, frames: out };
  }, { animation, frames, names });
  console.log(JSON.stringify(result));
} finally {
  await close();
}
