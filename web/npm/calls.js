// The calls into the WebAssembly core, whatever loaded it: Node's index.js (the
// core as CommonJS) and the page's worker (the core as an ES module) both hand
// over the factory that emscripten made (createCore) and get follow and inspect.
import { requestOf } from './options.js';

function bytesOf(input) {
  if (typeof input === 'string') return new TextEncoder().encode(input);
  if (input instanceof Uint8Array) return input;
  if (input instanceof ArrayBuffer) return new Uint8Array(input);
  throw new TypeError('input: give the file\'s bytes (a Uint8Array) or its JSON text');
}

export function coreCalls(createCore) {
  let corePromise;
  // One core per caller, made on first use; its calls run one at a time (each is
  // synchronous inside the wasm).
  function core() {
    corePromise ??= createCore({ print: () => {}, printErr: () => {} });
    return corePromise;
  }

  // Calls the core's `name` with a JSON request and the input's bytes; resolves
  // to the answer, its bytes copied out of the wasm memory.
  async function call(name, request, input) {
    const m = await core();
    const bytes = bytesOf(input);
    const text = JSON.stringify(request);
    const textSize = m.lengthBytesUTF8(text) + 1;
    const textAt = m._malloc(textSize);
    const bytesAt = m._malloc(Math.max(bytes.length, 1));
    try {
      // The memory grows to the core's limit; past it malloc answers 0, and
      // writing there would overwrite the core's own data.
      if (textAt === 0 || bytesAt === 0) {
        throw new RangeError(`out of memory: the core's memory limit leaves no room for ${bytes.length} bytes of input`);
      }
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
   * Makes `options.followers` follow `options.path` in the animation `input`, or,
   * with no path, the effect's own instances in an exported file, as
   * `thimbleroute-host lottie` does. See index.d.ts.
   */
  async function follow(input, options = {}) {
    const { answer, output } = await call('follow', requestOf(options), input);
    return { output, format: answer.format, report: answer.report, notes: answer.notes ?? [], warnings: answer.warnings };
  }

  /**
   * What the animation offers to follow: its compositions and layers, its paths
   * (names and JSON pointers), the effect's instances, and a package's
   * animations. See index.d.ts.
   */
  async function inspect(input, options = {}) {
    const request = { file: options.file ?? 'animation.json', animation: options.animation ?? null };
    return (await call('inspect', request, input)).answer;
  }

  return { follow, inspect };
}
