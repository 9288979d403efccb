// The npm package timed in one Node process, for the benchmark program:
//   node follow-times.mjs follow PACKAGE_DIR JOBS.json
//     JOBS: [{"input": FILE, "options": follow()'s options}, ...]; prints
//     {"load": seconds to make the core, "seconds": [each job's median of 3 follows]}
//   node follow-times.mjs page WEB_DIR
//     prints {"gzip": the page's bytes as a static host sends them gzipped,
//             "player": lottie-web's share of them}
import { readFileSync, readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

const [mode, folder, jobsFile] = process.argv.slice(2);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

if (mode === 'follow') {
  const { follow, inspect } = await import(pathToFileURL(path.join(folder, 'index.js')));
  const jobs = JSON.parse(readFileSync(jobsFile, 'utf8'));
  let start = performance.now();
  await inspect('{"v":"5.7.4","fr":30,"ip":0,"op":1,"w":1,"h":1,"layers":[]}');
  const load = (performance.now() - start) / 1000;
  const seconds = [];
  for (const { input, options } of jobs) {
    const bytes = readFileSync(input);
    const times = [];
    for (let run = 0; run < 3; ++run) {
      start = performance.now();
      await follow(bytes, { ...options, file: input });
      times.push((performance.now() - start) / 1000);
    }
    seconds.push(median(times));
  }
  console.log(JSON.stringify({ load, seconds }));
} else if (mode === 'page') {
  let gzip = 0, player = 0;
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const file = path.join(dir, name);
      if (statSync(file).isDirectory()) { walk(file); continue; }
      const size = gzipSync(readFileSync(file), { level: 9 }).length;
      gzip += size;
      if (/^lottie.*\.js$/.test(name)) player += size;
    }
  };
  walk(folder);
  console.log(JSON.stringify({ gzip, player }));
} else {
  console.error('usage: follow-times.mjs follow PACKAGE_DIR JOBS.json | page WEB_DIR');
  process.exit(2);
}
