/** A Lottie animation: the bytes of a .json or .lottie file, or the JSON text. */
export type LottieInput = Uint8Array | ArrayBuffer | string;

/** The options of `thimbleroute-host lottie`, in JavaScript's names. */
export interface FollowOptions {
  /** The path: "Layer/Group/Path", "Layer/mask:Mask 1", a layer with one path, or a JSON pointer. */
  path: string;
  /** The layers that follow, by name or "#ind"; the first in front. */
  followers: string[] | string;
  /** How far each next follower is behind the one before it: per cent (open path) or degrees (closed). */
  spacing?: number;
  /** The offset at frames of the composition: "FRAME=VALUE,..." or [frame, value] pairs. Default: the whole path over the path layer's frames. */
  offset?: string | Array<[number, number]>;
  /** The way the follower's art faces unrotated, degrees clockwise from up (90: drawn facing right). */
  turn?: number;
  /** "path" (default), "none" or "flip" (which needs `turn`). */
  orient?: 'path' | 'none' | 'flip';
  /** Draw the path's line up to the (first) follower. */
  trail?: boolean;
  /** With `trail`: replace a Trim Paths the path's group has already. */
  replaceTrim?: boolean;
  /** Let a follower that has a parent of its own take the path's layer instead. */
  reparent?: boolean;
  /** "compact" (default) or "every-frame". */
  keys?: 'compact' | 'every-frame';
  /** How far compact keys may leave the bake: [pixels, degrees] or "PX,DEG". Default [0.05, 0.1]. */
  tolerance?: [number, number] | string;
  /** In a .lottie package, the animation's id; default the manifest's initial animation. */
  animation?: string;
  /** The output's form; default the input's. */
  format?: 'json' | 'lottie';
  /** The name the input goes by in messages; default "animation.json". */
  file?: string;
}

/** What the follow made of one follower. */
export interface FollowerReport {
  name: string;
  positionKeys: number;
  rotationKeys: number;
  scaleKeys: number;
  /** The follower's position, rotation and scale as written. */
  bytes: number;
  /** The same properties keyed once a frame. */
  everyFrameKeys: number;
  everyFrameBytes: number;
  /** The farthest the written keys are from the bake: composition pixels and degrees. */
  worstPixels: number;
  worstDegrees: number;
  /** As the command prints it. */
  text: string;
}

export interface FollowResult {
  /** The copy with the follow written in, in `format`. */
  output: Uint8Array;
  format: 'json' | 'lottie';
  report: FollowerReport[];
  /** What the command prints as warnings. */
  warnings: string[];
}

/** Rejects with an Error whose message is the command's. */
export function follow(input: LottieInput, options: FollowOptions): Promise<FollowResult>;

export interface LayerListing {
  name: string;
  pointer: string;
  index: number | null;
  parent: number | null;
}

export interface Inspection {
  compositions: Array<{ pointer: string; layers: LayerListing[] }>;
  /** Every path, by the name and the JSON pointer that `path` accepts. */
  paths: Array<{ name: string; pointer: string }>;
  /** A package's animation ids, its initial one, and the one described. */
  animations?: string[];
  initial?: string;
  animation?: string;
}

export function inspect(input: LottieInput, options?: { animation?: string; file?: string }): Promise<Inspection>;
