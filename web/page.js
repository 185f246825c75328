// The maze page: a canvas at device pixels, filled by the engine running in
// worker.js at the saver's 200 ticks a second.
//
// Query parameters:
//   seed=N      generator state as if the clock read N (0 to 4294967295);
//               default: the clock
//   size=WxH    a canvas of W x H device pixels (each 1 to 32767) instead of
//               the window's size; one larger than the browser's canvas can
//               hold gives a message and no maze
//   preview     preview mode (small corridors)
//   ticks=N     run exactly N ticks as fast as possible, stop, and write the
//               line maze-render --hash prints for tick N into #hash
"use strict";

const ticksPerSecond = 200;  // the saver's 5 ms timer
// Ticks asked for at once at most: after the tab was hidden or the engine
// was busy seeding, the maze goes on from where it was instead of racing
// through the time it missed.
const maxTicksAtOnce = 40;
const maxTicks = 1099511627776;

const canvas = document.getElementById("maze");
const context = canvas.getContext("2d", { alpha: false });
const status = document.getElementById("status");
const hashOutput = document.getElementById("hash");

// Strict unsigned decimal: digits only, at most `high`; null otherwise.
function parseNumber(text, high) {
  if (!/^[0-9]{1,16}$/.test(text)) return null;
  const value = Number(text);
  return value <= high ? value : null;
}

function parseSize(text) {
  const match = /^([0-9]+)x([0-9]+)$/.exec(text);
  if (!match) return null;
  const width = parseNumber(match[1], 32767), height = parseNumber(match[2], 32767);
  if (!width || !height) return null;
  return { width, height };
}

// The options from the query, or {error} with a message for the first bad one.
function readOptions(search) {
  const query = new URLSearchParams(search);
  const options = { seed: null, size: null, preview: false, ticks: null };
  if (query.has("seed")) {
    options.seed = parseNumber(query.get("seed"), 4294967295);
    if (options.seed === null)
      return { error: "seed wants a number from 0 to 4294967295, not '" + query.get("seed") + "'" };
  } else {
    options.seed = Math.floor(Date.now() / 1000) % 4294967296;
  }
  if (query.has("size")) {
    options.size = parseSize(query.get("size"));
    if (!options.size)
      return { error: "size wants WxH with each side 1 to 32767, not '" + query.get("size") + "'" };
  }
  options.preview = query.has("preview") && query.get("preview") !== "0";
  if (query.has("ticks")) {
    options.ticks = parseNumber(query.get("ticks"), maxTicks);
    if (options.ticks === null)
      return { error: "ticks wants a number from 0 to " + maxTicks + ", not '" +
                      query.get("ticks") + "'" };
  }
  return options;
}

const options = readOptions(location.search);
let worker = null;
let generation = 0;        // the maze shown; frames of older mazes are dropped
let outstanding = 0;       // requests the worker has not answered yet
let mazeWidth = 0, mazeHeight = 0;
let clock = null;          // time up to which ticks were asked for
let owedTicks = 0;         // fraction of a tick carried to the next frame
let failed = false;

// The canvas size in device pixels: the fixed size, or the window's.
function wantedSize() {
  if (options.size) return options.size;
  const ratio = window.devicePixelRatio || 1;
  return {
    width: Math.max(1, Math.min(32767, Math.round(window.innerWidth * ratio))),
    height: Math.max(1, Math.min(32767, Math.round(window.innerHeight * ratio))),
  };
}

function describe(tick) {
  let text = "seed " + options.seed + " \u00b7 " + mazeWidth + " \u00d7 " + mazeHeight;
  if (options.preview) text += " \u00b7 preview";
  if (options.ticks !== null) text += " \u00b7 tick " + tick + " of " + options.ticks;
  status.textContent = text;
}

function showError(text) {
  failed = true;
  status.textContent = text;
  status.parentElement.classList.add("error");
}

// Whether the canvas holds a picture of its size. Past the browser's limit
// (in Chromium 16384 x 16384 pixels in all, whatever the sides) it keeps no
// pixels at all, without an error, and reads back as transparent; an opaque
// canvas that holds its pixels reads back opaque everywhere.
function canvasHoldsItsSize() {
  try {
    return context.getImageData(canvas.width - 1, canvas.height - 1, 1, 1).data[3] === 255;
  } catch (error) {
    return false;
  }
}

function startWorker() {
  worker = new Worker("worker.js");
  worker.onmessage = (event) => {
    if (!event.data.more) --outstanding;
    onFrame(event.data);
  };
  worker.onerror = (event) => {
    showError("the maze engine failed: " + (event.message || "cannot load"));
  };
}

function send(message) {
  ++outstanding;
  worker.postMessage(message);
}

// A new maze at the wanted size. The first one seeds the generator; later
// ones (the window was resized) let it run on, as the saver does. A size
// the canvas cannot hold ends the page with a message before the engine
// (started with the first maze) spends memory and time on a maze that
// could never be seen; an engine already running is stopped.
function startMaze(first) {
  const size = wantedSize();
  mazeWidth = size.width;
  mazeHeight = size.height;
  canvas.width = mazeWidth;
  canvas.height = mazeHeight;
  const ratio = window.devicePixelRatio || 1;
  canvas.style.width = mazeWidth / ratio + "px";
  canvas.style.height = mazeHeight / ratio + "px";
  context.fillStyle = "#000";
  context.fillRect(0, 0, mazeWidth, mazeHeight);
  if (!canvasHoldsItsSize()) {
    if (worker) worker.terminate();
    worker = null;
    ++generation;
    canvas.width = 0;
    canvas.height = 0;
    showError("this browser cannot draw a canvas of " + mazeWidth + " x " + mazeHeight +
              " pixels");
    return;
  }
  if (!worker) startWorker();
  ++generation;
  clock = null;
  owedTicks = 0;
  hashOutput.textContent = "";
  delete canvas.dataset.tick;
  describe(0);
  send({ type: "start", generation, width: mazeWidth, height: mazeHeight,
         preview: options.preview, seed: first ? options.seed : null });
  if (options.ticks !== null) send({ type: "run", generation, ticks: options.ticks });
}

function onFrame(frame) {
  if (frame.generation !== generation) return;
  if (frame.error) {
    showError(frame.error);
    return;
  }
  if (frame.pixels) {
    const image = new ImageData(new Uint8ClampedArray(frame.pixels.buffer), frame.width,
                                frame.height);
    context.putImageData(image, frame.left, frame.top);
  }
  // The tick the canvas shows, for anyone comparing it with maze-render.
  canvas.dataset.tick = frame.tick;
  if (options.ticks !== null) describe(frame.tick);
  if (frame.hash !== undefined) hashOutput.textContent = frame.hash;
}

// Each animation frame asks for the ticks that fell due since the last one
// (about 3 at 60 Hz), unless the worker is still busy with earlier ones.
function animate(now) {
  requestAnimationFrame(animate);
  if (options.ticks !== null || outstanding > 0 || failed) return;
  if (clock === null) {
    clock = now;
    return;
  }
  let due = (now - clock) * ticksPerSecond / 1000 + owedTicks;
  clock = now;
  if (due > maxTicksAtOnce) due = maxTicksAtOnce;
  const count = Math.floor(due);
  owedTicks = due - count;
  if (count > 0) send({ type: "ticks", generation, count });
}

function toggleFullScreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else document.documentElement.requestFullscreen().catch(() => {});
}

let resizeTimer = 0;
function onResize() {
  if (options.size || failed) return;
  clearTimeout(resizeTimer);
  // A window being dragged to a new size sends many events; the maze
  // restarts once it has settled.
  resizeTimer = setTimeout(() => {
    const size = wantedSize();
    if (size.width !== mazeWidth || size.height !== mazeHeight) startMaze(false);
  }, 150);
}

if (options.error) {
  showError(options.error);
} else {
  startMaze(true);
  requestAnimationFrame(animate);
  window.addEventListener("resize", onResize);
  document.addEventListener("click", toggleFullScreen);
  document.addEventListener("keydown", (event) => {
    if (event.key === "f" || event.key === "F") toggleFullScreen();
  });
}
