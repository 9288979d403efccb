// The page: a Lottie file chosen or dropped, its choices listed from inspect, the
// follow run in a worker, its result played, reported and offered for download.
// The options go to the core as the command's texts, so a refusal carries the
// command's message, which is shown beside the control it names.
import { numberOf } from './options.js';
import { followedPointers, playAnimation, withOutlines } from './playable.js';

const $ = (id) => document.getElementById(id);

// A refusal's place is beside the control of the option its message starts
// with ("--offset x: ..." beside #offset, in #offset-refusal); --replace-trim's
// checkbox shares the trail's place. Any other message goes to #error.
function refusalPlace(message) {
  const option = /^--([a-z-]+)/.exec(message)?.[1];
  const control = option === 'replace-trim' ? 'trail' : option;
  return (control && $(`${control}-refusal`)) || $('error');
}

// ---- The worker: made on first use, and made again after one is lost.

let worker = null;
const pending = new Map();
let nextId = 1;

// A worker lost while it worked: the page says so and the next request makes a new one.
class WorkerLost extends Error {}

function loseWorker(reason) {
  worker?.terminate();
  worker = null;
  for (const { reject } of pending.values()) reject(new WorkerLost(reason));
  pending.clear();
}

function startWorker() {
  const made = new Worker('worker.js', { type: 'module' });
  made.onmessage = ({ data }) => {
    const waiting = pending.get(data.id);
    pending.delete(data.id);
    if (data.error === undefined) return waiting?.resolve(data);
    if (data.fatal) {
      waiting?.reject(new WorkerLost(data.error));
      loseWorker(data.error);
    } else {
      waiting?.reject(new Error(data.error));
    }
  };
  made.onerror = (event) => {
    event.preventDefault();
    loseWorker(event.message || 'the worker stopped');
  };
  made.onmessageerror = () => loseWorker('the worker\'s answer could not be read');
  return made;
}

function ask(message) {
  worker ??= startWorker();
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    worker.postMessage({ ...message, id });
  });
}

// ---- The file and its choices.

let chosen = null; // { name, stem, bytes, inspection }
let playing = null;
let downloadUrl = null;

function setState(state, progress) {
  document.body.dataset.state = state;
  $('progress').textContent = progress;
  $('follow').disabled = !chosen || state === 'working' || state === 'reading';
}

function clearRefusals() {
  for (const element of document.querySelectorAll('.refusal')) element.textContent = '';
}

function showRefusal(message) {
  refusalPlace(message).textContent = message;
}

function fill(select, choices, selected) {
  select.replaceChildren(...choices.map(({ value, text }) => {
    const option = new Option(text, value);
    option.selected = selected(value);
    return option;
  }));
}

function followerValue(layer) {
  return layer.index === null || layer.index === undefined ? layer.name : `#${layer.index}`;
}

// "Thimbleroute on Road, mask 1, moves Car", with what keeps it from following.
function instanceText(instance) {
  const linked = instance.followers.map((f) => f.name).join(', ');
  return `${instance.name} on ${instance.layer.name}, mask ${instance.mask.index}` +
    (linked ? `, moves ${linked}` : ', no layer linked') +
    (instance.enabled ? '' : ' (switched off)') +
    (instance.refusal ? ` (cannot follow: ${instance.refusal})` : '');
}

function listChoices(inspection) {
  const animations = inspection.animations ?? [];
  $('animation').closest('.field').hidden = animations.length === 0;
  fill($('animation'), animations.map((id) => ({ value: id, text: id === inspection.initial ? `${id} (initial)` : id })),
    (id) => id === inspection.animation);

  const instances = inspection.instances ?? [];
  $('effect').closest('.field').hidden = instances.length === 0;
  // The first choice follows them all; one by one when there are several.
  const each = instances.map((i) => ({ value: i.name, text: instanceText(i) }));
  fill($('effect'), instances.length === 1 ? [{ value: '', text: each[0].text }]
    : [{ value: '', text: `the file's own instances of the effect, all ${instances.length}` }, ...each],
  (value) => value === '');

  // With instances in the file, the path is optional: none chosen follows them.
  const paths = inspection.paths.map((p) => ({ value: p.pointer, text: p.name }));
  const none = instances.length > 0 ? [{ value: '', text: '(none: the effect\'s own instances)' }] : [];
  const first = none.length > 0 ? '' : paths[0]?.value;
  fill($('path'), [...none, ...paths], (value) => value === first);

  const layers = inspection.compositions[0]?.layers ?? [];
  fill($('follower'), layers.map((l) => ({ value: followerValue(l), text: `${l.name} (${followerValue(l)})` })),
    () => false);
}

async function inspectChosen(animation) {
  clearRefusals();
  setState('reading', 'Reading the file…');
  const file = chosen;
  try {
    const { inspection } = await ask({
      kind: 'inspect', bytes: file.bytes, options: { file: file.name, animation },
    });
    // Another file chosen meanwhile answers for itself.
    if (file !== chosen) return;
    file.inspection = inspection;
    listChoices(inspection);
    setState('ready', '');
  } catch (e) {
    if (file !== chosen) return;
    showRefusal(e instanceof WorkerLost ? lostMessage(e) : e.message);
    setState('error', 'The file cannot be followed');
  }
}

async function choose(file) {
  if (!file) return;
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (e) {
    clearRefusals();
    showRefusal(`cannot read ${file.name}: ${e.message}`);
    setState('error', 'The file cannot be read');
    return;
  }
  chosen = { name: file.name, stem: file.name.replace(/\.[^.]*$/, ''), bytes, inspection: null };
  $('result').hidden = true;
  await inspectChosen(undefined);
}

// ---- The follow.

function text(id) {
  return $(id).value.trim();
}

function optionsOfChoices() {
  const options = {
    file: chosen.name,
    path: $('path').value,
    followers: [...$('follower').selectedOptions].map((o) => o.value),
    offset: text('offset'),
    orient: $('orient').value,
    trail: $('trail').checked,
    replaceTrim: $('replace-trim').checked,
    reparent: $('reparent').checked,
    keys: $('keys').value,
  };
  if (text('spacing') !== '') options.spacing = numberOf(text('spacing'), '--spacing');
  if (text('turn') !== '') options.turn = numberOf(text('turn'), '--turn');
  if (text('tolerance') !== '') options.tolerance = text('tolerance');
  if (!$('animation').closest('.field').hidden) options.animation = $('animation').value;
  if (!options.path && $('effect').value) options.effect = $('effect').value;
  return options;
}

function reportText(result) {
  return [
    ...result.report.map((f) => `"${f.name}": ${f.text}`),
    ...result.notes.map((n) => `note: ${n}`),
    ...result.warnings.map((w) => `warning: ${w}`),
  ].join('\n');
}

function show(result, animationBytes, options) {
  const type = result.format === 'lottie' ? 'application/zip' : 'application/json';
  if (downloadUrl) URL.revokeObjectURL(downloadUrl);
  downloadUrl = URL.createObjectURL(new Blob([result.output], { type }));
  $('download').href = downloadUrl;
  $('download').download = `${chosen.stem}-follow.${result.format}`;
  $('download').textContent = `Download ${chosen.stem}-follow.${result.format}`;
  $('report').textContent = reportText(result);

  const animation = JSON.parse(new TextDecoder().decode(animationBytes));
  const pointers = followedPointers(chosen.inspection, options);
  playing?.destroy();
  $('player').replaceChildren();
  $('stage').style.aspectRatio = `${animation.w} / ${animation.h}`;
  $('stage').style.width = `${animation.w}px`;
  playing = playAnimation(window.lottie, {
    player: $('player'), play: $('play'), frame: $('frame'), label: $('label'),
  }, withOutlines(animation, pointers));
  window.followed = { anim: playing };
  $('result').hidden = false;
}

function lostMessage(e) {
  return `The follow stopped: the worker that ran it failed (${e.message}). ` +
    'The file and the choices are kept; a new worker runs the next follow.';
}

async function runFollow() {
  clearRefusals();
  let options;
  try {
    options = optionsOfChoices();
  } catch (e) {
    showRefusal(e.message);
    setState('error', 'Refused');
    return;
  }
  setState('working', 'Following… (the page stays usable)');
  const started = performance.now();
  const file = chosen;
  try {
    const { result, animation } = await ask({ kind: 'follow', bytes: file.bytes, options });
    if (file !== chosen) return;
    show(result, animation, options);
    setState('done', `Done in ${((performance.now() - started) / 1000).toFixed(2)} s`);
  } catch (e) {
    if (file !== chosen) return;
    const lost = e instanceof WorkerLost;
    showRefusal(lost ? lostMessage(e) : e.message);
    setState('error', lost ? 'Failed' : 'Refused');
  }
}

// ---- Wiring.

$('file').addEventListener('change', () => choose($('file').files[0]));
$('animation').addEventListener('change', () => inspectChosen($('animation').value));
$('choices').addEventListener('submit', (event) => {
  event.preventDefault();
  runFollow();
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  choose(event.dataTransfer.files[0]);
});
setState('empty', 'Choose a Lottie file.');
