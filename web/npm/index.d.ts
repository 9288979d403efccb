/** A Lottie animation: the bytes of a .json or .lottie file, or the JSON text. */
export type LottieInput = Uint8Array | ArrayBuffer | string;

/** The options of `thimbleroute-host lottie`, in JavaScript's names. */
export interface FollowOptions {
  /**
   * The path: "Layer/Group/Path", "Layer/mask:Mask 1", a layer with one path, or a JSON pointer.
   * Default: each instance of the effect in an exported file follows its own mask.
   */
  path?: string;
  /** The layers that follow, by name or "#ind"; the first in front. Default, with no path: the layers linked to the instance. */
  followers?: string[] | string;
  /** With no path: the instance of the effect to follow, by its name in the file. */
  effect?: string;
  /** How far each next follower is behind the one before it: per cent (open path) or degrees (closed). */
  spacing?: number | string;
  /** The offset at frames of the composition: "FRAME=VALUE,..." or [frame, value] pairs. Default: the whole path over the path layer's frames. */
  offset?: string | Array<[number, number]>;
  /** The way the follower's art faces unrotated, degrees clockwise from up (90: drawn facing right). */
  turn?: number | string;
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
  /** What the command prints as notes: an instance switched off, a heading the screen shows otherwise. */
  notes: string[];
  /** What the command prints as warnings. */
  warnings: string[];
}

/** Rejects with an Error whose message is the command's. */
export function follow(input: LottieInput, options?: FollowOptions): Promise<FollowResult>;

export interface LayerListing {
  name: string;
  pointer: string;
  index: number | null;
  parent: number | null;
}

/** A layer that an instance of the effect moves, linked by an expression. */
export interface LinkedFollower {
  name: string;
  index: number | null;
  pointer: string;
  /** Its Position is linked to the effect's Point. */
  position: boolean;
  /** Its Rotation is linked to the effect's Angle. */
  rotation: boolean;
  /** The link maps the Point from the path layer's space into the composition's. */
  toComp: boolean;
  /** The degrees the link adds to the Angle. */
  turn: number;
}

/** An instance of the effect in a file exported from the host. */
export interface EffectInstance {
  name: string;
  /** The effect's place in the file: "/layers/1/ef/0". */
  pointer: string;
  layer: { name: string; index: number | null; pointer: string };
  enabled: boolean;
  /** The mask it follows: its index from 1, and where it can be followed its name, pointer and whether it is closed. */
  mask: { index: number; name?: string; pointer?: string; closed?: boolean };
  /** Its Offset: per cent on an open mask, degrees on a closed one; [frame, value] keys. */
  offset: { unit: '%' | '°'; keys: Array<[number, number]> };
  followers: LinkedFollower[];
  /** Why it cannot be followed (its mask, or a linked expression), as the command says it. */
  refusal?: string;
}

export interface Inspection {
  compositions: Array<{ pointer: string; layers: LayerListing[] }>;
  /** Every path, by the name and the JSON pointer that `path` accepts. */
  paths: Array<{ name: string; pointer: string }>;
  /** The effect's instances, which `follow` with no path follows. */
  instances: EffectInstance[];
  /** A package's animation ids, its initial one, and the one described. */
  animations?: string[];
  initial?: string;
  animation?: string;
}

export function inspect(input: LottieInput, options?: { animation?: string; file?: string }): Promise<Inspection>;
