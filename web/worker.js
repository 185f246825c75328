// Runs the maze engine (maze.js and maze.wasm) off the page's thread: seeding
// a maze on a large canvas takes seconds, and the page must keep answering
// meanwhile. The page asks for ticks; every answer carries the pixels of the
// rectangle that changed, which is all the page paints.
//
// Messages from the page, each answered by one "frame" message:
//   {type: "start", generation, width, height, preview, seed}
//       a new maze; seed null lets the generator run on from the last maze
//   {type: "ticks", generation, count}   runs count ticks
//   {type: "run", generation, ticks}
//       runs up to tick `ticks` as fast as it can, in slices with a frame
//       after each (marked `more`), then answers with the hash line of the
//       last tick
"use strict";

importScripts("maze.js");

let engine = null;
const waiting = [];
let generation = 0;  // the newest maze asked for; older runs stop

createMazeModule().then((module) => {
  engine = module;
  for (const message of waiting.splice(0)) handle(message);
});

self.onmessage = (event) => {
  if (engine) handle(event.data);
  else waiting.push(event.data);
};

function handle(message) {
  if (message.type === "start") {
    generation = message.generation;
    if (message.seed !== null) engine._mazeWebSeed(message.seed >>> 0);
    const ok = engine._mazeWebStart(message.width, message.height, message.preview ? 1 : 0);
    postFrame(message.generation, ok ? "" : "no memory for a " + message.width + " x " +
      message.height + " maze");
  } else if (message.type === "ticks") {
    if (message.generation !== generation) return postFrame(message.generation, "");
    engine._mazeWebTicks(message.count);
    postFrame(message.generation, "");
  } else if (message.type === "run") {
    runTo(message.generation, message.ticks);
  }
}

// A run in slices of about 50 ms, so that frames reach the page while it
// lasts and a new maze asked for meanwhile ends it.
function runTo(runGeneration, ticks) {
  if (runGeneration !== generation) return;
  const sliceEnd = performance.now() + 50;
  let done = engine._mazeWebTickCount();
  while (done < ticks && performance.now() < sliceEnd) {
    const count = Math.min(ticks - done, 64);
    engine._mazeWebTicks(count);
    done += count;
  }
  if (done < ticks) {
    postFrame(runGeneration, "", false);
    setTimeout(runTo, 0, runGeneration, ticks);
    return;
  }
  postFrame(runGeneration, "", true);
}

function postFrame(frameGeneration, error, withHash) {
  const reply = {
    type: "frame", generation: frameGeneration, error, tick: engine._mazeWebTickCount(),
    left: 0, top: 0, width: 0, height: 0, pixels: null, more: withHash === false,
  };
  const pointer = engine._mazeWebTakeChanged();
  const transfer = [];
  if (pointer) {
    const rectangle = new Int32Array(engine.HEAPU8.buffer, engine._mazeWebRectangle(), 4);
    [reply.left, reply.top, reply.width, reply.height] = rectangle;
    reply.pixels = engine.HEAPU8.slice(pointer, pointer + reply.width * reply.height * 4);
    transfer.push(reply.pixels.buffer);
  }
  if (withHash) reply.hash = engine.UTF8ToString(engine._mazeWebHashLine());
  self.postMessage(reply, transfer);
}
