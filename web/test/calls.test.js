// The calls into the core that the package and the page share (calls.js), on a
// stand-in core: what they do at the core's memory limit and with its refusals.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

const { coreCalls } = await import(pathToFileURL(path.join(process.env.THIMBLEROUTE_PACKAGE, 'calls.js')));

// A core whose malloc hands out `addresses` in turn and whose follow answers
// `status` with `answer`; it records what was written into its memory.
function standInCore({ addresses, status = 0, answer = {} }) {
  const written = [];
  const answerText = JSON.stringify(answer);
  const m = {
    HEAPU8: { set: (bytes, at) => written.push(at), slice: () => new Uint8Array() },
    _malloc: () => addresses.shift(),
    _free: () => {},
    lengthBytesUTF8: (text) => text.length,
    stringToUTF8: (text, at) => written.push(at),
    UTF8ToString: () => answerText,
    _thimbleroute_follow: () => status,
    _thimbleroute_answer: () => 0,
    _thimbleroute_output: () => 0,
    _thimbleroute_output_size: () => 0,
  };
  return { create: async () => m, written };
}

describe('calls into the core', () => {
  for (const [name, addresses] of [['the request', [0, 16]], ['the input', [16, 0]]]) {
    test(`no room for ${name} at the memory limit is refused, nothing written at address 0`, async () => {
      const core = standInCore({ addresses });
      const { follow } = coreCalls(core.create);
      await assert.rejects(follow('{}', { path: 'Road', followers: ['Car'] }), (e) => {
        assert.ok(e instanceof RangeError);
        assert.match(e.message, /^out of memory/);
        return true;
      });
      assert.deepEqual(core.written, []);
    });
  }
  test('a refusal rejects with the core\'s message as an Error', async () => {
    const core = standInCore({ addresses: [8, 16], status: 1, answer: { error: '--offset x: write FRAME=VALUE' } });
    const { follow } = coreCalls(core.create);
    await assert.rejects(follow('{}', {}), { constructor: Error, message: '--offset x: write FRAME=VALUE' });
  });
  test('a number option given as text that is not a number is refused as the command refuses it', async () => {
    const core = standInCore({ addresses: [8, 16] });
    const { follow } = coreCalls(core.create);
    await assert.rejects(follow('{}', { spacing: 'wide' }), { message: '--spacing: wide is not a number' });
  });
});
