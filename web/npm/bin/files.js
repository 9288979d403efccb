import { renameSync, writeFileSync } from 'node:fs';

// Whole or not at all: written beside the target, then renamed over it.
export function writeAtomically(target, data) {
  const temp = `${target}.${process.pid}.tmp`;
  writeFileSync(temp, data);
  renameSync(temp, target);
}
