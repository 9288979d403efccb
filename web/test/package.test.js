// The npm package as a user gets it (packed, installed from the file into an
// empty folder), against the native command on the repository's Lottie inputs:
// the same files, the same refusals, the same exit codes.
//   THIMBLEROUTE_PACKAGE  the installed package's folder
//   THIMBLEROUTE_BIN      its command, as npm installed it
//   THIMBLEROUTE_HOST     the native thimbleroute-host
//   THIMBLEROUTE_SOURCE   the repository
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { jsonDifference, packageEntries } from './compare.js';

const { THIMBLEROUTE_PACKAGE, THIMBLEROUTE_BIN, THIMBLEROUTE_HOST, THIMBLEROUTE_SOURCE } = process.env;
const { follow, inspect } = await import(pathToFileURL(path.join(THIMBLEROUTE_PACKAGE, 'index.js')));

const work = mkdtempSync(path.join(tmpdir(), 'thimbleroute-package-'));
after(() => rmSync(work, { recursive: true, force: true }));

// A copy of a repository file in the working folder, so that both write beside it.
function input(relative) {
  const file = path.join(work, path.basename(relative));
  copyFileSync(path.join(THIMBLEROUTE_SOURCE, relative), file);
  return file;
}

function run(program, args) {
  const result = spawnSync(program, args, { encoding: 'utf8' });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

// The command's arguments for the package's options.
function argumentsOf(options) {
  const args = [];
  if (options.path !== undefined) args.push('--path', options.path);
  if (options.followers !== undefined) args.push('--follower', options.followers.join(','));
  if (options.effect !== undefined) args.push('--effect', options.effect);
  if (options.spacing !== undefined) args.push('--spacing', String(options.spacing));
  if (options.offset !== undefined) args.push('--offset', options.offset);
  if (options.turn !== undefined) args.push('--turn', String(options.turn));
  if (options.orient !== undefined) args.push('--orient', options.orient);
  if (options.trail) args.push('--trail');
  if (options.keys !== undefined) args.push('--keys', options.keys);
  if (options.tolerance !== undefined) args.push('--tolerance', options.tolerance);
  if (options.animation !== undefined) args.push('--animation', options.animation);
  return args;
}

function native(file, options, out) {
  const result = run(THIMBLEROUTE_HOST, ['lottie', file, ...argumentsOf(options), '--out', out]);
  assert.equal(result.status, 0, result.stderr);
  return readFileSync(out);
}

function assertSameLottie(expected, actual, format) {
  if (format === 'json') {
    const difference = jsonDifference(expected.toString('utf8'), Buffer.from(actual).toString('utf8'));
    assert.equal(difference, null);
    return;
  }
  const nativeFile = path.join(work, 'native.lottie');
  const packageFile = path.join(work, 'package.lottie');
  writeFileSync(nativeFile, expected);
  writeFileSync(packageFile, actual);
  const a = packageEntries(nativeFile);
  const b = packageEntries(packageFile);
  assert.deepEqual(Object.keys(b), Object.keys(a));
  for (const name of Object.keys(a)) assert.equal(jsonDifference(a[name], b[name]), null, name);
}

const FOLLOWS = [
  { name: 'the demo, flipped, with its trail', file: 'scenes/lottie/road-and-car.json',
    options: { path: 'Road/Group 1/Path 1', followers: ['Car'], turn: 90, orient: 'flip', trail: true } },
  { name: 'a layer\'s one path, every frame keyed', file: 'tests/data/lottie/road-and-car.json',
    options: { path: 'Road', followers: ['Car'], turn: 90, keys: 'every-frame' } },
  { name: 'an animated path, offset keys, a coarse tolerance', file: 'tests/data/lottie/animated.json',
    options: { path: 'Wave/Group 1/Path 1', followers: ['Ball'], offset: '0=10,30=90', tolerance: '0.5,1' } },
  { name: 'a mask path', file: 'tests/data/lottie/masks.json',
    options: { path: 'Plate/mask:Mask 1', followers: ['#1'], orient: 'none' } },
  { name: 'the effect\'s own instance in the exported demo, eased, its link removed',
    file: 'scenes/lottie/road-and-car-exported.json', options: {} },
  { name: 'the effect named, with a follower that no expression links',
    file: 'scenes/lottie/road-and-car-exported.json',
    options: { effect: 'Thimbleroute', followers: ['Grass'], keys: 'every-frame' } },
  { name: 'a fractional frame rate', file: 'tests/data/lottie/fractional.json',
    options: { path: 'Orbit', followers: ['Orbit'] }, refused: true },
  { name: 'a version 1 package', file: 'fuzz/corpus/lottie/v1-deflated.lottie',
    options: { path: 'Plate/mask:Mask 2', followers: ['Dot'] } },
  { name: 'a version 2 package, its second animation', file: 'fuzz/corpus/lottie/v2-picture-theme.lottie',
    options: { path: 'Wave/Group 1/Path 2', followers: ['Ball'], animation: 'a' } },
];

describe('follow gives the native command\'s file', () => {
  for (const { name, file, options, refused } of FOLLOWS) {
    if (refused) continue;
    test(name, async () => {
      const source = input(file);
      const format = source.endsWith('.lottie') ? 'lottie' : 'json';
      const expected = native(source, options, path.join(work, `native-follow.${format}`));
      const result = await follow(readFileSync(source), { ...options, file: source });
      assert.equal(result.format, format);
      assertSameLottie(expected, result.output, format);
      assert.equal(result.report.length, options.followers?.length ?? 1);
      assert.ok(result.report[0].positionKeys > 0);
    });
  }

  test('a JSON input packed into a new package, and a package\'s animation taken out as JSON', async () => {
    const json = input('tests/data/lottie/road-and-car.json');
    const options = { path: 'Road', followers: ['Car'], turn: 90 };
    const packed = await follow(readFileSync(json), { ...options, file: json, format: 'lottie' });
    assertSameLottie(native(json, options, path.join(work, 'road-and-car-follow.lottie')), packed.output, 'lottie');
    const stored = input('fuzz/corpus/lottie/v2-stored.lottie');
    const taken = await follow(readFileSync(stored), { path: 'Road', followers: ['Car'], file: stored, format: 'json' });
    assertSameLottie(native(stored, { path: 'Road', followers: ['Car'] }, path.join(work, 'v2-stored-follow.json')),
      taken.output, 'json');
  });

  test('the JSON text serves as the bytes do, and offsets as pairs as their text', async () => {
    const file = input('tests/data/lottie/animated.json');
    const text = readFileSync(file, 'utf8');
    const asText = await follow(text, { path: 'Wave/Group 1/Path 1', followers: ['Ball'], offset: [[0, 10], [30, 90]] });
    const asBytes = await follow(readFileSync(file), { path: 'Wave/Group 1/Path 1', followers: ['Ball'], offset: '0=10,30=90' });
    assert.deepEqual(asText.output, asBytes.output);
  });
});

const REFUSALS = [
  { name: 'a path with an expression', file: 'tests/data/lottie/refused.json',
    options: { path: 'Path Expression', followers: ['Masked'] } },
  { name: 'no such path', file: 'tests/data/lottie/road-and-car.json',
    options: { path: 'Nowhere', followers: ['Car'] } },
  { name: 'a follower twice', file: 'tests/data/lottie/road-and-car.json',
    options: { path: 'Road', followers: ['Car', 'Car'], spacing: 10 } },
  { name: 'several followers with no spacing', file: 'tests/data/lottie/road-and-car.json',
    options: { path: 'Road', followers: ['Car', '#2'] } },
  { name: 'flip with no turn', file: 'tests/data/lottie/road-and-car.json',
    options: { path: 'Road', followers: ['Car'], orient: 'flip' } },
  { name: 'offsets out of order', file: 'tests/data/lottie/road-and-car.json',
    options: { path: 'Road', followers: ['Car'], offset: '10=5,5=50' } },
  { name: 'a bad tolerance', file: 'tests/data/lottie/road-and-car.json',
    options: { path: 'Road', followers: ['Car'], tolerance: '0,1' } },
  { name: 'an animation id in a JSON file', file: 'tests/data/lottie/road-and-car.json',
    options: { path: 'Road', followers: ['Car'], animation: 'a' } },
  { name: 'no instance of that name', file: 'scenes/lottie/road-and-car-exported.json',
    options: { effect: 'Elsewhere' } },
  { name: 'no path and no instance of the effect', file: 'tests/data/lottie/road-and-car.json',
    options: { followers: ['Car'] } },
  { name: 'no such animation', file: 'fuzz/corpus/lottie/v2-stored.lottie',
    options: { path: 'Road', followers: ['Car'], animation: 'none' } },
  ...FOLLOWS.filter((c) => c.refused),
];

describe('a refusal rejects with the command\'s message', () => {
  for (const { name, file, options } of REFUSALS) {
    test(name, async () => {
      const source = input(file);
      const result = run(THIMBLEROUTE_HOST, ['lottie', source, ...argumentsOf(options), '--out', path.join(work, 'x.json')]);
      assert.equal(result.status, 1, result.stdout);
      const message = result.stderr.replace(/^thimbleroute-host: error: /, '').trimEnd();
      await assert.rejects(follow(readFileSync(source), { ...options, file: source }), (e) => {
        assert.ok(e instanceof Error);
        assert.equal(e.message, message);
        return true;
      });
    });
  }
  test('a file that is not Lottie', async () => {
    await assert.rejects(follow('{"not": "lottie"}', { path: 'Road', followers: ['Car'] }), /animation\.json/);
  });
});

describe('inspect', () => {
  test('lists the layers and the paths that follow takes', async () => {
    const described = await inspect(readFileSync(path.join(THIMBLEROUTE_SOURCE, 'tests/data/lottie/road-and-car.json')));
    assert.deepEqual(described.compositions[0].layers.map((l) => [l.name, l.index]), [['Car', 1], ['Road', 2]]);
    assert.deepEqual(described.paths.map((p) => p.name), ['Road/Group 1/Path 1']);
    assert.equal(described.paths[0].pointer, '/layers/1/shapes/0/it/0');
  });
  test('lists the effect\'s own instances with their masks, offsets and linked layers', async () => {
    const described = await inspect(readFileSync(path.join(THIMBLEROUTE_SOURCE, 'scenes/lottie/road-and-car-exported.json')));
    assert.equal(described.instances.length, 1);
    const [instance] = described.instances;
    assert.equal(instance.name, 'Thimbleroute');
    assert.equal(instance.mask.index, 1);
    assert.equal(instance.offset.unit, '%');
    assert.ok(instance.offset.keys.length >= 2);
    assert.deepEqual(instance.followers.map((f) => [f.name, f.position, f.rotation, f.toComp]),
      [['Car', true, true, true]]);
    const plain = await inspect(readFileSync(path.join(THIMBLEROUTE_SOURCE, 'tests/data/lottie/road-and-car.json')));
    assert.deepEqual(plain.instances, []);
  });
  test('lists a package\'s animations and its initial one', async () => {
    const described = await inspect(readFileSync(path.join(THIMBLEROUTE_SOURCE, 'fuzz/corpus/lottie/v2-picture-theme.lottie')));
    assert.deepEqual(described.animations, ['a', 'b']);
    assert.equal(described.animation, described.initial);
  });
});

// Every input the fuzzer keeps (its seeds and the regressions it found): the
// package reads it as the native reader does, or refuses it with its message.
describe('the fuzz corpus and regressions read as natively', () => {
  const folders = ['fuzz/corpus/lottie', 'fuzz/regressions/lottie'].map((f) => path.join(THIMBLEROUTE_SOURCE, f));
  const files = folders.flatMap((folder) => (existsSync(folder) ? readdirSync(folder) : [])
    .filter((name) => !name.startsWith('.')).map((name) => path.join(folder, name)));
  test('the corpus is there', () => assert.ok(files.length > 0));
  for (const file of files) {
    test(path.basename(file), async () => {
      const native = run(THIMBLEROUTE_HOST, ['lottie', file, '--inspect']);
      const described = inspect(readFileSync(file), { file });
      if (native.status === 0) {
        assert.deepEqual(await described, JSON.parse(native.stdout));
      } else {
        const message = native.stderr.replace(/^thimbleroute-host: error: /, '').trimEnd();
        await assert.rejects(described, (e) => e.message === message);
      }
    });
  }
});

describe('the command', () => {
  test('--help from an installed package', () => {
    const result = run(THIMBLEROUTE_BIN, ['--help']);
    assert.equal(result.status, 0);
    assert.match(result.stdout, /--follower/);
  });
  test('writes the native command\'s file beside the input', () => {
    const source = input('scenes/lottie/road-and-car.json');
    const options = { path: 'Road', followers: ['Car'], turn: 90 };
    const expected = native(source, options, path.join(work, 'native.json'));
    const result = run(THIMBLEROUTE_BIN, [source, ...argumentsOf(options)]);
    assert.equal(result.status, 0, result.stderr);
    assert.equal(jsonDifference(expected.toString(), readFileSync(path.join(work, 'road-and-car-follow.json'), 'utf8')), null);
  });
  test('exit codes: 1 for a refusal, 2 for a wrong command line', () => {
    const source = input('tests/data/lottie/road-and-car.json');
    const refused = run(THIMBLEROUTE_BIN, [source, '--path', 'Nowhere', '--follower', 'Car']);
    assert.equal(refused.status, 1);
    assert.match(refused.stderr, /^thimbleroute-lottie: error: .*Nowhere/);
    assert.equal(run(THIMBLEROUTE_BIN, [source, '--path', 'Road', '--follower', 'Car', '--orient', 'sideways']).status, 2);
  });
});
