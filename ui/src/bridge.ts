// The page's side of the shell: subscribing to the pushed view and artwork,
// matching the artwork to the view, and sending commands.
//
// The shell injects `window.orvantaBridge` before the page's script runs:
//   invoke(command, args) -> Promise<reply>   rejected when the command fails
//   listen(event, handler) -> Promise<unlisten>
// where handler receives `{ payload }` with the JSON value emitted. Without
// that object the page is outside the shell and shows a demo fixture.

import type { Artwork, ShownImages, View } from './view';

export interface ShellEvent<T> {
  payload: T;
}

export interface Bridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  listen<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<() => void>;
}

declare global {
  interface Window {
    orvantaBridge?: Bridge;
  }
}

export const EMPTY_IMAGES: ShownImages = { logo: null, poster: null, distributorLogo: null, thumbnails: [] };

export function matchArtwork(view: View, artwork: Artwork | null): ShownImages {
  if (!artwork) return EMPTY_IMAGES;
  if (artwork.generation === view.artworkGeneration) {
    return {
      logo: artwork.logo,
      poster: artwork.poster,
      distributorLogo: artwork.distributorLogo,
      thumbnails: artwork.thumbnails,
    };
  }
  // Another screen's big images must never show; thumbnails go by key.
  return { logo: null, poster: null, distributorLogo: null, thumbnails: artwork.thumbnails };
}

// The thumbnails of each artwork by key, made once per artwork: a list
// looks up a thousand rows at every view.
const thumbnailIndexes = new WeakMap<ShownImages['thumbnails'], Map<string, string>>();

export function thumbnailFor(images: ShownImages, posterKey: string | null): string | null {
  if (posterKey === null) return null;
  let index = thumbnailIndexes.get(images.thumbnails);
  if (!index) {
    index = new Map();
    // The first of a key wins, as a search from the start would find it.
    for (const t of images.thumbnails) if (!index.has(t.key)) index.set(t.key, t.image);
    thumbnailIndexes.set(images.thumbnails, index);
  }
  return index.get(posterKey) ?? null;
}

export type Shown = { view: View; images: ShownImages };

// Subscribes to "view" and "artwork" and asks for both once. An event always
// replaces what is stored; a reply is used only while no event of its kind
// has been seen, so a late reply never hides a newer event. Returns the
// teardown, after which nothing reaches `onShown`.
export function subscribe(bridge: Bridge, onShown: (shown: Shown) => void): () => void {
  let active = true;
  let unlisten: Array<() => void> = [];
  const latest = {
    artwork: { value: null as Artwork | null, eventSeen: false },
    view: { value: null as View | null, eventSeen: false },
  };
  const kinds = ['artwork', 'view'] as const;

  const store = (kind: (typeof kinds)[number], value: unknown, fromEvent: boolean) => {
    const slot = latest[kind];
    if (fromEvent) slot.eventSeen = true;
    else if (slot.eventSeen) return;
    slot.value = value as never;
    const view = latest.view.value;
    if (active && view) onShown({ view, images: matchArtwork(view, latest.artwork.value) });
  };

  Promise.all(kinds.map((kind) => bridge.listen(kind, (event) => store(kind, event.payload, true)))).then(
    (removers) => {
      if (!active) {
        removers.forEach((remove) => remove());
        return;
      }
      unlisten = removers;
      for (const kind of kinds) bridge.invoke(kind, {}).then((reply) => store(kind, reply, false), () => {});
    },
    () => {},
  );

  return () => {
    active = false;
    unlisten.forEach((remove) => remove());
    unlisten = [];
  };
}
