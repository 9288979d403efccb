// Where lottie-web puts the layers of a Lottie file, and where it draws the end of
// a layer's trimmed outlines, at chosen frames, read from the player's own SVG:
//   node follow_state.mjs FILE.json FRAME,FRAME,... LAYER,LAYER,... [TRAIL_LAYER]
// Prints one JSON line per frame: {"frame", "layers": {NAME: [a, b, c, d, e, f]},
// "ends": [[x, y], ...]}: each layer's matrix from its own space to the
// composition's (x' = a·x + c·y + e, y' = b·x + d·y + f), and the end point of each
// stroked outline of the trail layer, in the composition's pixels.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './chromium.mjs';

const [file, frameList, layerList, trailLayer] = process.argv.slice(2);
const animation = JSON.parse(readFileSync(file, 'utf8'));
const frames = frameList.split(',').map(Number);
const layers = layerList.split(',');
const here = dirname(fileURLToPath(import.meta.url));
const player = join(here, 'node_modules', 'lottie-web', 'build', 'player', 'lottie.min.js');

const { context, close } = await launchChromium();
try {
  const page = await context.newPage();
  // The container is exactly the composition's size: the SVG's own pixels are then
  // the composition's.
  await page.setContent(`<div id="c" style="width:${animation.w}px;height:${animation.h}px"></div>`);
  await page.addScriptTag({ path: player });
  const lines = await page.evaluate(({ animation, frames, layers, trailLayer }) => {
    const anim = lottie.loadAnimation({
      container: document.getElementById('c'), renderer: 'svg', loop: false, autoplay: false,
      animationData: animation,
    });
    const matrix = (m) => [m.a, m.b, m.c, m.d, m.e, m.f];
    const byName = (name) => anim.renderer.elements.find((e) => e && e.data && e.data.nm === name);
    const out = [];
    for (const frame of frames) {
      anim.goToAndStop(frame, true);
      const line = { frame, layers: {}, ends: [] };
      for (const name of layers) {
        const element = byName(name);
        line.layers[name] = element ? matrix(element.layerElement.getCTM()) : null;
      }
      if (trailLayer) {
        const element = byName(trailLayer);
        for (const path of element.layerElement.querySelectorAll('path')) {
          const stroke = path.getAttribute('stroke');
          const d = path.getAttribute('d') || '';
          if (!stroke || stroke === 'none' || !/[0-9]/.test(d)) continue;
          const length = path.getTotalLength();
          const end = path.getPointAtLength(length);
          const m = path.getCTM();
          line.ends.push([m.a * end.x + m.c * end.y + m.e, m.b * end.x + m.d * end.y + m.f]);
        }
      }
      out.push(JSON.stringify(line));
    }
    return out;
  }, { animation, frames, layers, trailLayer });
  for (const line of lines) console.log(line);
} finally {
  await close();
}
