#!/usr/bin/env node
// thimbleroute-lottie FILE [--path PATH --follower LAYER] [options]: the lottie
// command of thimbleroute-host, with its options, defaults and exit codes.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { follow, inspect } from '../index.js';
import { numberOf } from '../options.js';
import { followedPointers } from '../playable.js';
import { writeAtomically } from './files.js';
import { writePreviewPage } from './preview.js';

const EXIT_OK = 0;
const EXIT_FAILED = 1;
const EXIT_USAGE = 2;

const HELP = `Make a layer of a Lottie file follow one of its paths, turning with it.
Usage: thimbleroute-lottie FILE [--path PATH --follower LAYER] [options]

Positionals:
  FILE                  The Lottie file (JSON or .lottie)

Options:
  -h, --help            Print this help message and exit
  --animation ID        In a .lottie, the animation's id [default: the manifest's initial animation]
  --path PATH           The path: "Layer/Group/Path", "Layer/mask:Mask 1" or a JSON pointer
                        [default: each instance of the effect in the file follows its own mask]
  --follower LAYER ...  The layer that follows: a name or #ind; several (repeated or NAME,NAME)
                        follow in a train, the first in front
  --effect TEXT         Without --path: the instance of the effect to follow, by its name in the
                        file
  --spacing NUMBER      How far each next follower is behind the one before it: per cent (open
                        path) or degrees (closed)
  --offset FRAME=VALUE,...
                        The offset along the path at frames of the composition, per cent (open
                        path) or degrees (closed) [default: 0 to 100 % or 360 over the path
                        layer's frames]
  --turn NUMBER         The way the follower's art faces unrotated, degrees clockwise from up
                        (90: drawn facing right)
  --orient TEXT [path]  path: the art turns with the path; none: it keeps its rotation; flip: it
                        turns while travelling rightwards and is mirrored, not turned upside
                        down, while travelling leftwards (needs --turn)
  --trail               Draw the path's line up to the (first) follower: a Trim Paths in its group
  --replace-trim        With --trail: replace a Trim Paths the path's group has already
  --keys TEXT [compact] compact: as few keyframes as the tolerance allows, exact between frames;
                        every-frame: one linear keyframe a frame
  --tolerance PX,DEG [0.05,0.1]
                        How far compact keys may leave the bake at any instant, in composition
                        pixels and degrees
  --out FILE            The file to write, .json or .lottie [default: FILE-follow.json, or
                        FILE-follow.lottie for a package]
  --preview FOLDER      Also write a page to FOLDER that plays the result in lottie-web, the path
                        drawn over it, with play/pause and a frame slider
  --reparent            Let a follower that has a parent of its own take the path's layer instead
`;

function usage(reason) {
  process.stderr.write(`thimbleroute-lottie: error: ${reason}\nRun with --help for more information.\n`);
  return EXIT_USAGE;
}

// The page plays the animation's JSON: a package's follow is asked for it too.
async function writePreview(folder, stem, input, options, result) {
  const json = result.format === 'json' ? result.output : (await follow(input, { ...options, format: 'json' })).output;
  const inspection = await inspect(input, { file: options.file, animation: options.animation });
  const animation = JSON.parse(new TextDecoder().decode(json));
  return writePreviewPage(folder, stem, animation, followedPointers(inspection, options));
}

async function main(argv) {
  let parsed;
  try {
    parsed = parseArgs({
      args: argv,
      allowPositionals: true,
      options: {
        help: { type: 'boolean', short: 'h' },
        animation: { type: 'string' },
        path: { type: 'string' },
        effect: { type: 'string' },
        follower: { type: 'string', multiple: true },
        spacing: { type: 'string' },
        offset: { type: 'string', multiple: true },
        turn: { type: 'string' },
        orient: { type: 'string' },
        trail: { type: 'boolean' },
        'replace-trim': { type: 'boolean' },
        keys: { type: 'string' },
        tolerance: { type: 'string' },
        out: { type: 'string' },
        preview: { type: 'string' },
        reparent: { type: 'boolean' },
      },
    });
  } catch (e) {
    return usage(e.message);
  }
  const { values, positionals } = parsed;
  if (values.help) {
    process.stdout.write(HELP);
    return EXIT_OK;
  }
  if (positionals.length !== 1) return usage(positionals.length === 0 ? 'file is required' : `unexpected ${positionals[1]}`);
  if (values.orient !== undefined && !['path', 'none', 'flip'].includes(values.orient))
    return usage(`--orient: ${values.orient} not in {path,none,flip}`);
  let spacing, turn;
  try {
    if (values.spacing !== undefined) spacing = numberOf(values.spacing, '--spacing');
    if (values.turn !== undefined) turn = numberOf(values.turn, '--turn');
  } catch (e) {
    return usage(e.message);
  }

  const input = path.resolve(positionals[0]);
  const fail = (reason) => {
    process.stderr.write(`thimbleroute-lottie: error: ${reason}\n`);
    return EXIT_FAILED;
  };
  let bytes;
  try {
    bytes = readFileSync(input);
  } catch (e) {
    return fail(`cannot read ${input}: ${e.message}`);
  }
  const isPackage = path.extname(input).toLowerCase() === '.lottie' || bytes.subarray(0, 4).toString('latin1') === 'PK\x03\x04';
  const stem = path.basename(input, path.extname(input));
  const target = path.resolve(values.out ?? path.join(path.dirname(input), `${stem}-follow.${isPackage ? 'lottie' : 'json'}`));
  if (target === input) return fail(`${target} is the input; the follow is written to a copy (--out)`);
  const wanted = path.extname(target).toLowerCase();
  const animation = new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.length);
  let result, options;
  try {
    options = {
      file: input,
      path: values.path,
      effect: values.effect,
      followers: (values.follower ?? []).flatMap((f) => f.split(',')),
      spacing,
      offset: (values.offset ?? []).flatMap((o) => o.split(',')),
      turn,
      orient: values.orient,
      trail: values.trail,
      replaceTrim: values['replace-trim'],
      keys: values.keys,
      tolerance: values.tolerance,
      animation: values.animation,
      reparent: values.reparent,
      format: wanted === '.json' ? 'json' : wanted === '.lottie' ? 'lottie' : undefined,
    };
    result = await follow(animation, options);
  } catch (e) {
    return fail(e.message);
  }
  for (const follower of result.report) process.stdout.write(`  "${follower.name}": ${follower.text}\n`);
  for (const note of result.notes) process.stdout.write(`  note: ${note}\n`);
  for (const warning of result.warnings) process.stdout.write(`  warning: ${warning}\n`);
  try {
    writeAtomically(target, result.output);
  } catch (e) {
    return fail(`cannot write ${target}: ${e.message}`);
  }
  process.stdout.write(`Wrote ${target}\n`);
  if (values.preview !== undefined) {
    const folder = path.resolve(values.preview);
    try {
      const page = await writePreview(folder, stem, animation, options, result);
      process.stdout.write(`Wrote ${page}: the animation playing in lottie-web, the path over it\n`);
    } catch (e) {
      return fail(`cannot write the preview in ${folder}: ${e.message}`);
    }
  }
  return EXIT_OK;
}

process.exitCode = await main(process.argv.slice(2));
