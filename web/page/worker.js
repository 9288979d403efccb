// The follow off the page's thread. An ES module worker: it imports the same
// calls and options as the npm package (calls.js, options.js) and the core as an
// ES module (core.js, the core with an `export` added when staged), so nothing
// of the package is copied and the core needs no global name.
import createCore from './core.js';
import { coreCalls } from './calls.js';

const { follow, inspect } = coreCalls(createCore);

// A refusal is the core's Error or an option's RangeError/TypeError; anything
// else (the wasm aborting, running out of memory) leaves the core unusable, so
// the page makes a new worker.
function isRefusal(error) {
  return error?.constructor === Error || error instanceof RangeError || error instanceof TypeError;
}

async function answer({ kind, bytes, options }) {
  if (kind === 'inspect') return { inspection: await inspect(bytes, options) };
  const result = await follow(bytes, options);
  // lottie-web plays the animation's JSON: a package's is asked for as well.
  const animation = result.format === 'json' ? result.output
    : (await follow(bytes, { ...options, format: 'json' })).output;
  return { result, animation };
}

self.onmessage = async ({ data }) => {
  try {
    const reply = await answer(data);
    const transfer = reply.result ? [reply.result.output.buffer, reply.animation.buffer] : [];
    self.postMessage({ id: data.id, ...reply }, [...new Set(transfer)]);
  } catch (e) {
    self.postMessage({ id: data.id, error: e?.message ?? String(e), fatal: !isRefusal(e) });
  }
};
