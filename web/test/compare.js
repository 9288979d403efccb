// Lottie files compared as the package promises them against the native command:
// the same text, except that a number may differ by one unit in its last written
// digit. A number written at a double's full precision may differ by a few units
// in its last place instead: the two builds' C libraries (glibc, musl) round
// atan2 and its kin differently in the last bit, and the arithmetic after carries
// that into the last digits.
import { execFileSync } from 'node:child_process';

const TOKEN = /"(?:[^"\\]|\\.)*"|-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?|[^"\d-]+|-/g;
const NUMBER = /^-?\d/;
const FULL_PRECISION_DIGITS = 15;
const LAST_PLACE_UNITS = 16;

// One unit in the last digit written: "12.345" 0.001, "12" 1, "1.5e-05" 1e-6.
function lastDigitUnit(text) {
  const [mantissa, exponent = '0'] = text.toLowerCase().split('e');
  const decimals = mantissa.includes('.') ? mantissa.split('.')[1].length : 0;
  return 10 ** (Number(exponent) - decimals);
}

function significantDigits(text) {
  return text.toLowerCase().split('e')[0].replace(/[-.]/g, '').replace(/^0+/, '').length;
}

// The first difference beyond that, as a line for the test's message; null when none.
export function jsonDifference(expected, actual) {
  const a = expected.match(TOKEN) ?? [];
  const b = actual.match(TOKEN) ?? [];
  let at = 0;
  for (let i = 0; i < Math.max(a.length, b.length); ++i) {
    const x = a[i] ?? '', y = b[i] ?? '';
    at += x.length;
    if (x === y) continue;
    if (NUMBER.test(x) && NUMBER.test(y)) {
      let allowed = Math.max(lastDigitUnit(x), lastDigitUnit(y)) * (1 + 1e-9);
      if (significantDigits(x) >= FULL_PRECISION_DIGITS && significantDigits(y) >= FULL_PRECISION_DIGITS)
        allowed = Math.max(allowed, LAST_PLACE_UNITS * Number.EPSILON * Math.abs(Number(x)));
      if (Math.abs(Number(x) - Number(y)) <= allowed) continue;
    }
    return `at character ${at}: native ${JSON.stringify(x)}, package ${JSON.stringify(y)} ` +
      `(...${expected.slice(Math.max(0, at - 80), at)})`;
  }
  return null;
}

// A .lottie package's entries as {name: text}, read by Python's zipfile.
export function packageEntries(file) {
  const script = 'import json,sys,zipfile\n' +
    'z=zipfile.ZipFile(sys.argv[1])\n' +
    'print(json.dumps({n: z.read(n).decode("latin-1") for n in z.namelist()}))';
  return JSON.parse(execFileSync('python3', ['-c', script, file], { maxBuffer: 1 << 28 }));
}
