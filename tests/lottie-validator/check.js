#!/usr/bin/env node
// Validates Lottie files with the Lottie Animation Community's schema and
// validator. Each argument is OUTPUT or INPUT=OUTPUT: an output passes when it has
// no error, or, given its input, no error that the input did not already have
// (an error is the same when its place and message are). Warnings are not counted.
// Prints one line per file and every new error; exits 1 when any file fails.
"use strict";
const fs = require("fs");
const ajv2020 = require("ajv/dist/2020");
const { LottieValidator, get_schema_path } = require(
  "@lottie-animation-community/lottie-specs/src/validator-node.js");

const schema = JSON.parse(fs.readFileSync(get_schema_path(), "utf8"));
const validator = new LottieValidator(ajv2020.Ajv2020, schema);

function errorsOf(file) {
  const found = validator.validate(fs.readFileSync(file, "utf8"), false);
  return found.filter(e => e.type === "error").map(e => `${e.path}: ${e.message}`);
}

const args = process.argv.slice(2);
if (args.length === 0) {
  console.error("usage: check.js [INPUT=]OUTPUT...");
  process.exit(2);
}
let failed = 0;
for (const arg of args) {
  const [input, output] = arg.includes("=") ? arg.split("=", 2) : [null, arg];
  const before = new Set(input ? errorsOf(input) : []);
  const fresh = errorsOf(output).filter(e => !before.has(e));
  if (fresh.length === 0) {
    console.log(`valid: ${output}` + (before.size ? ` (the input's ${before.size} error(s) kept)` : ""));
    continue;
  }
  failed += 1;
  console.log(`INVALID: ${output}: ${fresh.length} new error(s)`);
  for (const e of fresh) console.log(`  ${e}`);
}
process.exit(failed ? 1 : 0);
