// thimbleroute-lottie: the lottie command of thimbleroute-host as a JavaScript
// API, on the same C++ compiled to WebAssembly (core.cjs, the wasm inside it).
import { createRequire } from 'node:module';

import { coreCalls } from './calls.js';

const require = createRequire(import.meta.url);

export const { follow, inspect } = coreCalls(require('./core.cjs'));
