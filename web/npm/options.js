// The options of follow(), in JavaScript's names, turned into the core's request:
// texts in the command's syntax, so that a bad value is refused with the
// command's own message.

function offsetText(offset) {
  if (offset === undefined || offset === null) return [];
  if (typeof offset === 'string') return offset === '' ? [] : offset.split(',');
  if (Array.isArray(offset)) {
    return offset.map((key) => (Array.isArray(key) ? `${key[0]}=${key[1]}` : String(key)));
  }
  throw new TypeError('offset: give "FRAME=VALUE,..." or an array of [frame, value] pairs');
}

function toleranceText(tolerance) {
  if (tolerance === undefined || tolerance === null || tolerance === '') return undefined;
  if (Array.isArray(tolerance)) return tolerance.join(',');
  return String(tolerance);
}

// A number option as the command reads it: a number, or its text.
export function numberOf(value, option) {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  const text = String(value);
  const number = Number(text);
  if (text.trim() === '' || !Number.isFinite(number)) throw new RangeError(`${option}: ${text} is not a number`);
  return number;
}

function followersOf(followers) {
  if (followers === undefined || followers === null) return [];
  if (typeof followers === 'string') return followers.split(',');
  return followers.map(String);
}

export function requestOf(options) {
  const request = {
    file: options.file ?? 'animation.json',
    path: options.path ?? '',
    followers: followersOf(options.followers),
    offset: offsetText(options.offset),
    trail: Boolean(options.trail),
    replaceTrim: Boolean(options.replaceTrim),
    reparent: Boolean(options.reparent),
  };
  for (const key of ['orient', 'keys', 'animation', 'effect', 'format']) {
    if (options[key] !== undefined && options[key] !== null) request[key] = options[key];
  }
  for (const key of ['spacing', 'turn']) {
    if (options[key] !== undefined && options[key] !== null) request[key] = numberOf(options[key], `--${key}`);
  }
  const tolerance = toleranceText(options.tolerance);
  if (tolerance !== undefined) request.tolerance = tolerance;
  return request;
}
