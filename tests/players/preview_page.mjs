// Opens the lottie command's playable preview page in headless Chromium, as a
// file, with every request that is not for a file refused and listed: the page
// must play offline. Moves the frame slider to FRAME as a user would and reports,
// as one JSON object, where the follower (a magenta shape) stands on the stage in
// the animation's pixels, the frame the player shows, the drawn path, what the
// play/pause button did, and the refused requests.
//
//   node preview_page.mjs PAGE.html FRAME
import { pathToFileURL } from 'node:url';
import { launchChromium } from './chromium.mjs';

const [page, frameText] = process.argv.slice(2);
const frame = Number(frameText);
const { context, close } = await launchChromium();
const refused = [];
const errors = [];
try {
  const tab = await context.newPage();
  tab.on('pageerror', (e) => errors.push(String(e)));
  await tab.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith('file:')) return route.continue();
    refused.push(url);
    return route.abort();
  });
  await tab.goto(pathToFileURL(page).href);
  await tab.waitForFunction(() => window.preview && window.preview.anim.isLoaded);

  // Pause, then play again, with the button.
  const button = [];
  await tab.click('#play');
  button.push(await tab.evaluate(() => window.preview.anim.isPaused));
  await tab.click('#play');
  button.push(await tab.evaluate(() => window.preview.anim.isPaused));

  // The slider to the frame, as dragging it does.
  await tab.evaluate((frame) => {
    const slider = document.getElementById('frame');
    slider.value = String(frame);
    slider.dispatchEvent(new Event('input'));
  }, frame);
  await tab.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
  const state = await tab.evaluate(() => {
    const { anim } = window.preview;
    const stage = document.getElementById('stage').getBoundingClientRect();
    const shapes = [...document.querySelectorAll('#player [fill]')].filter((e) =>
      /^rgb\(255,\s*0,\s*255\)$/.test(e.getAttribute('fill')));
    const boxes = shapes.map((e) => e.getBoundingClientRect()).filter((b) => b.width > 0);
    const box = boxes[0];
    return {
      shown: anim.currentFrame + anim.animationData.ip,
      paused: anim.isPaused,
      slider: Number(document.getElementById('frame').value),
      label: document.getElementById('label').textContent,
      paths: [...document.querySelectorAll('#overlay path')].map((e) => e.getAttribute('d')),
      follower: box ? { x: box.x + box.width / 2 - stage.x, y: box.y + box.height / 2 - stage.y,
                        width: box.width } : null,
    };
  });
  process.stdout.write(JSON.stringify({ ...state, button, refused, errors }) + '\n');
} finally {
  await close();
}
