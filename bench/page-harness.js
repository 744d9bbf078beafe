// Injected into the page before its own script, in both engines, by
// bench/page.sh. Stands in for the shell's bridge (events arrive as JSON
// text read with JSON.parse, as the shell sends them; command replies never
// come, so only events show views), then, once the page has loaded, times:
//   - the first render of the big view, and how long until every row of it
//     is drawn, with the longest frame on the way;
//   - the main thread with nothing published (the driver reads the engine's
//     own count between the notes "idle-start" and "idle-end");
//   - 50 published views, one per 100 ms, each with 20 upload rows moved on.
// A view's cost is the script and layout it causes, up to a forced layout,
// plus the frame that follows (from the frame's callback to the first task
// after it). The result goes to the driver as one JSON text.
(() => {
  const listeners = new Map();
  const bridge = Object.freeze({
    invoke() {
      return new Promise(() => {});
    },
    listen(event, handler) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      const entry = (payload) => handler({ event: name, payload });
      listeners.get(name).add(entry);
      return Promise.resolve(() => listeners.get(name).delete(entry));
    },
  });
  const emit = (event, text) => {
    const payload = JSON.parse(text);
    for (const entry of [...(listeners.get(event) ?? [])]) entry(payload);
  };
  Object.defineProperty(window, 'orvantaBridge', { value: bridge });

  const note = (text) =>
    window.webkit?.messageHandlers?.bench
      ? window.webkit.messageHandlers.bench.postMessage(text)
      : window.__benchNote(text);
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const afterNextTask = () =>
    new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(0);
    });

  async function publish(text) {
    const start = performance.now();
    emit('view', text);
    await Promise.resolve(); // the render queued by the event runs first
    document.body.getBoundingClientRect();
    const script = performance.now() - start;
    const frameStart = await new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
    const frame = (await afterNextTask()) - frameStart;
    return { script, frame, total: script + frame };
  }

  // Waits frame by frame until `count` rows are in the document; answers the
  // longest time between two frames on the way and the number of frames.
  async function drawnInFull(count) {
    let longestFrame = 0;
    let frames = 0;
    let last = performance.now();
    while (document.querySelectorAll('.row').length < count) {
      const now = await new Promise((resolve) => requestAnimationFrame(resolve));
      longestFrame = Math.max(longestFrame, now - last);
      last = now;
      frames++;
    }
    return { longestFrame, frames };
  }

  // Every upload row of the uploads tab, in sections or on its own.
  function uploadRows(view) {
    return [...view.authorizations.flatMap((a) => a.uploads), ...view.transfers];
  }

  async function run() {
    const text = await (await fetch('./__bench/view.json')).text();
    const view = JSON.parse(text);
    const rows = uploadRows(view);
    await sleep(300);
    const began = performance.now();
    const first = await publish(text);
    const full = await drawnInFull(rows.length);
    full.ms = performance.now() - began;
    await sleep(500);
    note('idle-start');
    await sleep(2000);
    note('idle-end');
    const updates = [];
    note('updates-start');
    for (let n = 0; n < 50; n++) {
      for (let k = 0; k < 20; k++) {
        const row = rows[(n * 20 + k) % rows.length];
        row.percent = ((row.percent ?? 0) + 1) % 101;
        row.fraction = row.percent / 100;
        row.statusLabel = 'In progress · ' + row.percent + '%';
      }
      const next = JSON.stringify(view);
      const began = performance.now();
      updates.push(await publish(next));
      await sleep(Math.max(0, 100 - (performance.now() - began)));
    }
    note('updates-end');
    note(
      'result:' +
        JSON.stringify({
          first: first.total,
          full,
          updates,
          elements: document.getElementsByTagName('*').length,
          rows: document.querySelectorAll('.row').length,
        }),
    );
  }

  window.addEventListener('load', () => {
    run().catch((error) => note('error:' + String(error && error.stack ? error.stack : error)));
  });
})();
