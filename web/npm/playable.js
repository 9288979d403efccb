// The follow's result playing in lottie-web with the followed path drawn over it,
// play/pause and a frame slider: the page shows it, and the command's --preview
// writes it into a page of its own. Environment-neutral: lottie-web and the
// elements are handed in.

const OUTLINE_COLOUR = [0, 0.706, 1, 1];

const still = (k) => ({ a: 0, k });

// A dashed stroke, which strokes every path before it in its group and below.
const DASHED_STROKE = {
  ty: 'st', nm: 'outline', c: still(OUTLINE_COLOUR), o: still(100), w: still(2), lc: 1, lj: 1, ml: 4,
  d: [{ n: 'd', nm: 'dash', v: still(6) }, { n: 'g', nm: 'gap', v: still(4) }, { n: 'o', nm: 'offset', v: still(0) }],
};

// The shape items that draw the path at `rest` (the pointer's part inside the
// layer) alone: the groups on the way with their transforms, then the path.
function pathItems(layer, rest) {
  const mask = /^masksProperties\/(\d+)$/.exec(rest);
  if (mask) {
    const shape = layer.masksProperties?.[Number(mask[1])]?.pt;
    return shape ? [{ ty: 'sh', ks: shape }] : null;
  }
  const steps = rest.split('/');
  const walk = (items, at) => {
    if (steps[at] !== 'shapes' && steps[at] !== 'it') return null;
    const item = items?.[Number(steps[at + 1])];
    if (!item) return null;
    if (at + 2 === steps.length) return item.ty === 'sh' ? [item] : null;
    if (item.ty !== 'gr') return null;
    const inner = walk(item.it, at + 2);
    const transform = item.it.filter((i) => i.ty === 'tr');
    return inner && [{ ty: 'gr', nm: item.nm, it: [...inner, ...transform] }];
  };
  return walk(layer.shapes, 0);
}

// A copy of `animation` with a dashed outline on top for each path that
// `pointers` name. As in the command's preview, only a path of the main
// composition is drawn: a precomposition runs on a clock of its own. The outline
// is a layer that copies the path layer's transform, parent and times, so it
// moves as the path does.
export function withOutlines(animation, pointers) {
  const copy = structuredClone(animation);
  const layers = copy.layers ?? [];
  let free = Math.max(0, ...layers.map((l) => (Number.isFinite(l.ind) ? l.ind : 0))) + 1;
  const outlines = [];
  for (const pointer of pointers) {
    const at = /^\/layers\/(\d+)\/(.+)$/.exec(pointer ?? '');
    const layer = at && layers[Number(at[1])];
    const items = layer && pathItems(layer, at[2]);
    if (!items) continue;
    const outline = {
      ddd: layer.ddd ?? 0, ind: free++, ty: 4, nm: 'path outline', sr: layer.sr ?? 1,
      // Drawn even where the path's layer is see-through (a guide path often is).
      ks: { ...layer.ks, o: still(100) },
      ao: 0, ip: layer.ip, op: layer.op, st: layer.st ?? 0, shapes: [...items, DASHED_STROKE],
    };
    if (layer.parent !== undefined) outline.parent = layer.parent;
    outlines.push(outline);
  }
  copy.layers = [...outlines, ...layers];
  return copy;
}

// Plays `animation` in `elements.player` with the play/pause button, the frame
// slider and its label; returns lottie-web's animation (destroy it before the next).
export function playAnimation(lottie, elements, animation) {
  const { player, play, frame, label } = elements;
  const anim = lottie.loadAnimation({ container: player, renderer: 'svg', loop: true, autoplay: true, animationData: animation });
  const first = animation.ip;
  frame.min = String(first);
  frame.max = String(Math.max(first, animation.op - 1));
  frame.step = '1';
  const show = (at) => {
    const whole = Math.round(at);
    frame.value = String(whole);
    label.textContent = `frame ${whole} (${(whole / animation.fr).toFixed(2)} s)`;
  };
  anim.addEventListener('enterFrame', () => show(anim.currentFrame + first));
  play.textContent = 'Pause';
  play.onclick = () => {
    if (anim.isPaused) {
      anim.play();
      play.textContent = 'Pause';
    } else {
      anim.pause();
      play.textContent = 'Play';
    }
  };
  frame.oninput = () => {
    anim.goToAndStop(Number(frame.value) - first, true);
    play.textContent = 'Play';
    show(Number(frame.value));
  };
  show(first);
  return anim;
}

// The JSON pointers of what a follow followed, for withOutlines: the path
// (its name or pointer, as `path` takes it) or, with no path, the instances'
// masks (the one that `effect` names, or all).
export function followedPointers(inspection, options) {
  if (!options.path) {
    return (inspection.instances ?? [])
      .filter((i) => !options.effect || i.name === options.effect)
      .map((i) => i.mask?.pointer);
  }
  const exact = inspection.paths.find((p) => p.pointer === options.path || p.name === options.path);
  if (exact) return [exact.pointer];
  const ofLayer = inspection.paths.filter((p) => p.name.startsWith(`${options.path}/`));
  return ofLayer.length === 1 ? [ofLayer[0].pointer] : [];
}
