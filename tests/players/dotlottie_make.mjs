// Makes a .lottie package with dotlottie-js from Lottie JSON files, as the tests'
// fixtures: the tests make them when they run, from the JSON they already have, so
// the packages are always dotlottie-js's own work from the pinned version.
//
//   node dotlottie_make.mjs OUT v1|v2 ID=FILE.json [ID=FILE.json...] [--image] [--theme]
//
// The first animation is the initial one. --image gives the first animation an
// image layer whose picture (a small PNG) the package keeps as an entry of its
// own; --theme (version 2) adds a theme, "night", that recolours the first
// stroke of the first one through a slot.
import { readFileSync, writeFileSync } from 'node:fs';
import { DotLottie, DotLottieV1 } from '@dotlottie/dotlottie-js';

// A 2×2 opaque PNG.
const PNG =
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAFElEQVR4nGP4z8DwHwyBNAMDAwMAgu0F+2uYyfQAAAAASUVORK5CYII=';

const [out, version, ...rest] = process.argv.slice(2);
const flags = new Set(rest.filter((a) => a.startsWith('--')));
const animations = rest.filter((a) => !a.startsWith('--')).map((a) => {
  const eq = a.indexOf('=');
  return { id: a.slice(0, eq), data: JSON.parse(readFileSync(a.slice(eq + 1), 'utf8')) };
});

if (flags.has('--image')) {
  const data = animations[0].data;
  data.assets = data.assets || [];
  data.assets.push({ id: 'image_0', w: 2, h: 2, u: '', p: `data:image/png;base64,${PNG}`, e: 1 });
  data.layers.push({ ddd: 0, ind: 90, ty: 2, nm: 'Picture', refId: 'image_0', sr: 1,
    ks: { o: { a: 0, k: 100 }, r: { a: 0, k: 0 }, p: { a: 0, k: [4, 4, 0] },
      a: { a: 0, k: [0, 0, 0] }, s: { a: 0, k: [100, 100, 100] } },
    ao: 0, ip: data.ip, op: data.op, st: 0, bm: 0 });
}
if (flags.has('--theme')) {
  // The slot the theme sets: the colour of the first stroke found.
  const visit = (node) => {
    if (Array.isArray(node)) return node.some(visit);
    if (node && typeof node === 'object') {
      if (node.ty === 'st') { node.c.sid = 'line_colour'; return true; }
      return Object.values(node).some(visit);
    }
    return false;
  };
  if (!visit(animations[0].data.layers)) throw new Error('--theme needs a stroke in the first animation');
}

const dotlottie = version === 'v1' ? new DotLottieV1() : new DotLottie();
animations.forEach(({ id, data }, i) => dotlottie.addAnimation({ id, data, defaultActiveAnimation: i === 0 }));
if (flags.has('--theme')) {
  if (version === 'v1') throw new Error('themes are a version 2 feature');
  dotlottie.addTheme({ id: 'night', data: { rules: [{ id: 'line_colour', type: 'Color', value: [0.1, 0.1, 0.4] }] } });
}
await dotlottie.build();
writeFileSync(out, Buffer.from(await dotlottie.toArrayBuffer()));
