// The command's --preview FOLDER: the follow's result playing in lottie-web with
// the followed path drawn over it, play/pause and a frame slider, as one page
// with lottie-web's script beside it (nothing fetched, so it opens as a file).
import { copyFileSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

import { withOutlines } from '../playable.js';
import { writeAtomically } from './files.js';

const PLAYER_SCRIPT = 'lottie.min.js';

// JSON inside a script element: "</" could close the element, "<\/" means the same.
const scriptSafe = (text) => text.replaceAll('</', '<\\/');
const htmlText = (text) => text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');

// Writes FOLDER/STEM-follow-preview.html and lottie-web beside it; returns the page.
export function writePreviewPage(folder, stem, animation, pointers) {
  mkdirSync(folder, { recursive: true });
  const page = path.join(folder, `${stem}-follow-preview.html`);
  const shown = withOutlines(animation, pointers);
  // playable.js is an ES module; inline in a module script its exports are
  // harmless, and the page needs no second file of ours.
  const playable = readFileSync(new URL('../playable.js', import.meta.url), 'utf8');
  const title = htmlText(path.basename(page, '.html'));
  const html = `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>${title}</title>
<style>
body { font: 14px sans-serif; margin: 16px; background: #f4f4f4; }
#stage { background: #fff; box-shadow: 0 0 0 1px #ccc; width: ${shown.w}px; height: ${shown.h}px; }
#controls { display: flex; gap: 12px; align-items: center; margin-top: 10px; width: ${shown.w}px; }
#frame { flex: 1; }
</style>
</head>
<body>
<h1 style="font-size:16px">${title}</h1>
<div id="stage"><div id="player"></div></div>
<div id="controls"><button id="play">Pause</button><input id="frame" type="range"><span id="label"></span></div>
<script src="${PLAYER_SCRIPT}"></script>
<script id="animation" type="application/json">${scriptSafe(JSON.stringify(shown))}</script>
<script type="module">
${playable}
const $ = (id) => document.getElementById(id);
const data = JSON.parse($('animation').textContent);
window.preview = { anim: playAnimation(lottie, { player: $('player'), play: $('play'), frame: $('frame'), label: $('label') }, data) };
</script>
</body>
</html>
`;
  writeAtomically(path.join(folder, PLAYER_SCRIPT), readFileSync(new URL(`../lottie-web/${PLAYER_SCRIPT}`, import.meta.url)));
  writeAtomically(page, html);
  return page;
}
