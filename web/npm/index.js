// thimbleroute-lottie: the lottie command of thimbleroute-host as a JavaScript
// API, on the same C++ compiled to WebAssembly (core.cjs, the wasm inside it).
import { createRequire } from 'node:module';

import { requestOf } from './options.js';

const require = createRequire(import.meta.url);
const createCore = require('./core.cjs');

let corePromise;
// One core for the process, made on first use; its calls run one at a time (each
// is synchronous inside the wasm).
function core() {
  corePromise ??= createCore({ print: () => {}, printErr: () => {} });
  return corePromise;
}

function bytesOf(input) {
  if (typeof input === 'string') return new TextEncoder().encode(input);
  if (input instanceof Uint8Array) return input;
  if (input instanceof ArrayBuffer) return new Uint8Array(input);
  throw new TypeError('input: give the file\'s bytes (a Uint8Array) or its JSON text');
}

// Calls the core's `name` with a JSON request and the input's bytes; resolves to
// the answer, its bytes copied out of the wasm memory.
async function call(name, request, input) {
  const m = await core();
  const bytes = bytesOf(input);
  const text = JSON.stringify(request);
  const textSize = m.lengthBytesUTF8(text) + 1;
  const textAt = m._malloc(textSize);
  const bytesAt = m._malloc(Math.max(bytes.length, 1));
  try {
    m.stringToUTF8(text, textAt, textSize);
    m.HEAPU8.set(bytes, bytesAt);
    const status = m[`_thimbleroute_${name}`](textAt, bytesAt, bytes.length);
    const answer = JSON.parse(m.UTF8ToString(m._thimbleroute_answer()));
    if (status !== 0) throw new Error(answer.error);
    const at = m._thimbleroute_output();
    const size = m._thimbleroute_output_size();
    return { answer, output: m.HEAPU8.slice(at, at + size) };
  } finally {
    m._free(textAt);
    m._free(bytesAt);
  }
}

/**
 * Makes `options.followers` follow `options.path` in the animation `input`, as
 * `thimbleroute-host lottie` does. See index.d.ts.
 */
export async function follow(input, options = {}) {
  const { answer, output } = await call('follow', requestOf(options), input);
  return { output, format: answer.format, report: answer.report, warnings: answer.warnings };
}

/**
 * What the animation offers to follow: its compositions and layers, its paths
 * (names and JSON pointers), and a package's animations. See index.d.ts.
 */
export async function inspect(input, options = {}) {
  const request = { file: options.file ?? 'animation.json', animation: options.animation ?? null };
  return (await call('inspect', request, input)).answer;
}
