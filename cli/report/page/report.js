"use strict";
(function () {
const D = JSON.parse(document.getElementById("vorax-data").textContent);
const CATS = D.categories;
const N = D.components.length;
// How much a category tells: its marks are drawn over those of the categories that tell less, and
// a pixel whose cells are all drawn as marks takes the most telling of them.
const PRIORITY = { overwritten: 9, kept: 8, "default": 7, filled: 6, set: 5, equal: 4, untouched: 3, absent: 2, "not-part": 1 };
const RANK = CATS.map(c => PRIORITY[c.key] || 0);
const RGB = CATS.map(c => [1, 3, 5].map(k => parseInt(c.colour.substr(k, 2), 16)));
// Zoomed out, a grid keeps proportions: each pixel takes the category of one of its cells, each
// category as often as its share of them, so that each covers about its share of the picture. A
// category of fewer than RARE of the cells in view would be lost among the others, so its cells
// are drawn as marks larger than they are: conflicts 6 pixels and edged, defaults 4, the others
// 2. Below RARE, 1.5 times a category's share is less than 5 % of the picture, and its marks
// cover at most MARKS of it (room left for the pixels whose cells are all marked): made smaller,
// down to 2 pixels, and where they would still cover more, drawn for an even share of its cells.
// They are drawn in order of how much they tell (conflicts last, on top), so that one conflict
// among four million cells is still found at a glance.
const RARE = 1 / 30;
const MARKS = 0.04;
const MARK_PX = { overwritten: 6, kept: 6, "default": 4 };
const MIN_MARK_PX = 2;
const EDGED = { kept: true, overwritten: true };
const EDGE = [17, 17, 17];
// The categories by how much they tell, the most first.
const TELLING = CATS.map((c, k) => k).sort((a, b) => RANK[b] - RANK[a]);
// The diagonal, drawn as a line wherever its cells are too small to be seen.
const DIAGONAL = "#333333";
// The "changes" layer shows only what set-up changed, and the conflicts; the other cells are
// drawn faint.
const CHANGED = { filled: true, "default": true, kept: true, overwritten: true, set: true };
const FAINT = RGB.map(rgb => rgb.map(v => Math.round(v + (255 - v) * 0.85)));
// The side of a grid's drawing, at most, in pixels.
const PLOT = 640;
// Entries of a grid's lists of conflicts and defaults; the rest are counted.
const LISTED = 500;
const KEY = CATS.map(c => c.key);

function bytes(b64) {
  const s = atob(b64);
  const a = new Uint8Array(s.length);
  for (let k = 0; k < s.length; ++k) a[k] = s.charCodeAt(k);
  return a;
}
function decodeCategories(g) {
  const raw = bytes(g.cats);
  const out = new Uint8Array(g.n * g.n);
  if (g.enc === "nibbles") {
    for (let k = 0; k < out.length; ++k) out[k] = (raw[k >> 1] >> ((k & 1) * 4)) & 15;
    return out;
  }
  let o = 0;
  for (let k = 0; k < raw.length;) {
    const c = raw[k++];
    let len = 0, shift = 0, b;
    do { b = raw[k++]; len += (b & 127) * Math.pow(2, shift); shift += 7; } while (b & 128);
    out.fill(c, o, o + len);
    o += len;
  }
  return out;
}
function reals(b64) {
  const b = bytes(b64);
  const v = new DataView(b.buffer);
  const out = new Float64Array(b.length / 8);
  for (let k = 0; k < out.length; ++k) out[k] = v.getFloat64(8 * k, true);
  return out;
}
function indices(b64) {
  const b = bytes(b64);
  const v = new DataView(b.buffer);
  const out = new Uint32Array(b.length / 4);
  for (let k = 0; k < out.length; ++k) out[k] = v.getUint32(4 * k, true);
  return out;
}
// 6 significant digits, more where fewer would read as 0.3, 0 or the marker while the value is
// not that one (the text report's rule).
function num(x) {
  if (typeof x === "string") return x;
  if (x === D.marker) return "missing";
  if (x === -D.marker) return "missing (negated)";
  if (Object.is(x, -0)) return "-0";
  for (let d = 6; d < 17; ++d) {
    const r = Number(x.toPrecision(d));
    if (r === x || !(r === 0.3 || r === 0 || r === D.marker || r === -D.marker)) return String(r);
  }
  return String(x);
}
function el(tag, attrs, ...kids) {
  const e = document.createElement(tag);
  for (const k in attrs || {}) {
    if (k === "class") e.className = attrs[k]; else if (k === "text") e.textContent = attrs[k]; else e.setAttribute(k, attrs[k]);
  }
  for (const c of kids) e.append(c);
  return e;
}
function swatch(k) { const s = el("span", { class: "sw" }); s.style.background = CATS[k].colour; return s; }

// Decoded grids: categories of every cell, values where the page has them, warnings by cell.
const grids = D.grids.map((g, index) => {
  const G = { g, index, cats: decodeCategories(g), after: g.after ? reals(g.after) : null, changed: new Map(), warnings: new Map() };
  const at = indices(g.changed.at), before = reals(g.changed.before), after = reals(g.changed.after);
  for (let k = 0; k < at.length; ++k) G.changed.set(at[k], [before[k], after[k]]);
  // The cells given as NaN or an infinity: a mark of their own, whatever their category.
  G.nonFinite = g.nonFinite ? new Set(indices(g.nonFinite)) : null;
  G.counts = new Array(CATS.length).fill(0);
  for (const c of G.cats) G.counts[c]++;
  // The cells of each category listed beside the grid.
  G.listed = {};
  const into = CATS.map(() => null), filled = CATS.map(() => 0);
  for (const key of ["kept", "overwritten", "default"]) {
    const c = KEY.indexOf(key);
    G.listed[key] = new Uint32Array(c < 0 ? 0 : G.counts[c]);
    if (c >= 0) into[c] = G.listed[key];
  }
  for (let k = 0; k < G.cats.length; ++k) { const c = G.cats[k], cells = into[c]; if (cells) cells[filled[c]++] = k; }
  return G;
});
D.routines.forEach((r, ri) => r.warnings.forEach((w, wi) => {
  if (w.grid === undefined || w.row < 0) return;
  const G = grids[w.grid], k = w.row * G.g.n + w.col;
  if (!G.warnings.has(k)) G.warnings.set(k, []);
  G.warnings.get(k).push([ri, wi]);
}));

window.voraxReport = {
  data: D,
  // The category key of cell (i, j), 0-based, of grid `index`.
  category(index, i, j) { const G = grids[index]; return CATS[G.cats[i * G.g.n + j]].key; },
  categories(index) { return grids[index].cats; },
  grids: D.grids.length,
};

const page = document.getElementById("page");
const tip = document.getElementById("tip");

function cellText(G, i, j) {
  const k = i * G.g.n + j, c = CATS[G.cats[k]];
  const lines = [];
  lines.push("(" + D.components[i] + ", " + D.components[j] + ") " + G.g.value + (G.g.dataset ? ", data set " + G.g.dataset : ""));
  lines.push(c.text);
  if (G.nonFinite && G.nonFinite.has(k)) lines.push("given in the problem as NaN or infinity");
  const ch = G.changed.get(k);
  if (ch) lines.push("before " + num(ch[0]) + ", after " + num(ch[1]));
  else if (G.after) lines.push("value " + num(G.after[k]) + (c.key === "not-part" ? "" : " (unchanged)"));
  else lines.push("a page of more than " + D.valueComponents + " components keeps the values of conflicts and defaults only: vorax run --json or --csv has them all");
  for (const [ri, wi] of G.warnings.get(k) || []) {
    const w = D.routines[ri].warnings[wi];
    lines.push("warning: " + (w.records.length ? w.records.map(s => s.trim()).join(" / ") : w.gate + " (not printed)"));
    if (w.explanation) lines.push(w.explanation);
  }
  return lines;
}

function cellValue(G, k) {
  const ch = G.changed.get(k);
  if (ch) return ch[1];
  return G.after ? G.after[k] : undefined;
}
function cellBefore(G, k) {
  const ch = G.changed.get(k);
  if (ch) return ch[0];
  return G.after ? G.after[k] : undefined;
}

// The conflicts of a grid, one entry a pair (the side kept first), and the cells given defaults.
function conflictsAndDefaults(G) {
  const n = G.g.n;
  const isConflict = k => KEY[G.cats[k]] === "kept" || KEY[G.cats[k]] === "overwritten";
  // The kept sides, in order; and an overwritten side whose other side is not in conflict.
  const alone = [];
  for (const k of G.listed.overwritten) {
    const i = Math.floor(k / n), j = k % n;
    if (!isConflict(j * n + i)) alone.push(k);
  }
  let conflicts = G.listed.kept;
  if (alone.length) {
    conflicts = new Uint32Array(G.listed.kept.length + alone.length);
    conflicts.set(G.listed.kept);
    conflicts.set(alone, G.listed.kept.length);
    conflicts.sort();
  }
  return { conflicts, defaults: G.listed["default"] };
}

// The line under a grid, of its view: the categories drawn as marks larger than their cells, how
// large and for how many of their cells; or, zoomed out with no marks, that each category covers
// its share.
function scaleLine(box, marks, cell) {
  box.textContent = "";
  const wide = "a cell is " + Number(cell.toPrecision(2)) + " pixels wide here";
  const dpr = window.devicePixelRatio || 1;
  const rare = TELLING.filter(c => marks[c]);
  if (!rare.length) {
    if (cell < 1) box.append("Each category covers its share of the cells (" + wide + ").");
    return;
  }
  box.append("Marks larger than their cells (" + wide + "), so as to be found: ");
  rare.forEach((c, k) => {
    const m = marks[c];
    box.append(swatch(c), CATS[c].text + " \u2014 " + Number(((m.side - 2 * m.edge) / dpr).toPrecision(2)) + " pixels" + (m.edge ? ", edged" : "") +
               (m.drawn < m.of ? ", for " + m.drawn.toLocaleString("en-US") + " of its " + m.of.toLocaleString("en-US") + " cells in view, evenly spread" : "") +
               (k + 1 < rare.length ? "; " : ". "));
  });
  box.append("The marks of a category cover at most " + Math.round(100 * MARKS) + " % of the grid; every other category covers its share of the cells.");
}

// One grid on a canvas: the whole grid fitted at first; the wheel zooms about the pointer,
// dragging pans, a click selects a cell. Beside it, its conflicts and defaults, each a link to
// its cell.
function drawGrid(G, holder) {
  const n = G.g.n;
  const M = 78;  // margin for the component names, drawn once cells are large enough
  // A grid in which nothing was given or changed is drawn small.
  const empty = G.counts.every((k, c) => k === 0 || KEY[c] === "absent" || KEY[c] === "not-part");
  const plot = empty ? 120 : Math.max(120, Math.min(PLOT, n * 48));
  const canvas = el("canvas");
  const dpr = window.devicePixelRatio || 1;
  canvas.width = (plot + M) * dpr; canvas.height = (plot + M) * dpr;
  canvas.style.width = (plot + M) + "px"; canvas.style.height = (plot + M) + "px";
  const ctx = canvas.getContext("2d");
  const fit = plot / n;
  const view = { scale: fit, ox: 0, oy: 0, sel: null, layer: "all" };
  G.view = view;
  const detail = el("div", { class: "detail mono" });
  // How the view is drawn, under the grid: what is drawn larger than its cells.
  const scale = el("div", { class: "note scale" });
  const tools = el("div", { class: "tools" });
  const zoomIn = el("button", { text: "+" }), zoomOut = el("button", { text: "\u2212" }), reset = el("button", { text: "fit" });
  const layer = el("select", { title: "which cells are drawn in colour" });
  layer.append(el("option", { value: "all", text: "every cell" }), el("option", { value: "changes", text: "changes and conflicts only" }));
  layer.onchange = () => { view.layer = layer.value; draw(); };
  G.layer = which => { layer.value = which; layer.onchange(); };
  tools.append(zoomIn, zoomOut, reset, layer, el("span", { class: "note", text: n > 12 ? " wheel: zoom, drag: pan, click: select" : " click a cell to select it" }));
  function clamp() {
    view.scale = Math.min(Math.max(view.scale, fit), 64);
    const span = plot / view.scale;
    view.ox = Math.min(Math.max(view.ox, 0), n - span);
    view.oy = Math.min(Math.max(view.oy, 0), n - span);
  }
  // How the categories of the view are drawn: for each category, null or its marks (their side
  // and edge in device pixels, and for how many of its `of` cells in view they are drawn).
  function plan(cellPx, W) {
    const span = plot / view.scale;
    const r0 = Math.floor(view.oy), r1 = Math.min(n, Math.ceil(view.oy + span));
    const c0 = Math.floor(view.ox), c1 = Math.min(n, Math.ceil(view.ox + span));
    let inView = G.counts;
    if (r0 > 0 || c0 > 0 || r1 < n || c1 < n) {
      inView = new Array(CATS.length).fill(0);
      for (let i = r0; i < r1; ++i) for (let k = i * n + c0, e = i * n + c1; k < e; ++k) ++inView[G.cats[k]];
    }
    // The diagonal's cells are drawn as a line where they are too small to show by themselves.
    const line = cellPx < 4;
    if (line) {
      inView = inView.slice();
      for (let t = Math.max(r0, c0); t < Math.min(r1, c1); ++t) --inView[G.cats[t * n + t]];
    }
    const total = (r1 - r0) * (c1 - c0), budget = MARKS * W * W, edgeLine = Math.max(1, Math.round(dpr));
    const marks = CATS.map((cat, c) => {
      const of = inView[c], key = KEY[c];
      if (!of || of >= RARE * total) return null;
      const edged = EDGED[key] ? 2 * edgeLine : 0, inner = Math.round((MARK_PX[key] || MIN_MARK_PX) * dpr);
      if (inner <= cellPx) return null;  // cells as large as their marks
      let side = inner + edged;
      if (of * side * side > budget) side = Math.max(Math.round(MIN_MARK_PX * dpr), Math.floor(Math.sqrt(budget / of)));
      if (side <= cellPx) return null;
      // An edge only around a mark large enough to keep its colour inside it.
      const edge = edged && side >= 5 * edgeLine ? edgeLine : 0;
      return { side, edge, drawn: Math.min(of, Math.floor(budget / (side * side))), of };
    });
    return { marks, line, r0, r1, c0, c1 };
  }
  function draw() {
    clamp();
    const W = Math.round(plot * dpr);
    const img = ctx.createImageData(W, W);
    const px = img.data;
    const cellPx = view.scale * dpr;
    const colours = view.layer === "changes" ? RGB.map((rgb, c) => CHANGED[KEY[c]] ? rgb : FAINT[c]) : RGB;
    const drawn = plan(cellPx, W), marks = drawn.marks;
    const marked = Uint8Array.from(marks, m => m !== null);
    // Each pixel: the category of one of its cells, each of the categories not marked as often
    // as its share of them (a fixed noise of the pixel's place picks which), so that the picture
    // keeps the proportions of the cells; a pixel of marked cells only, the most telling.
    const here = new Int32Array(CATS.length), met = new Int32Array(CATS.length), cats = G.cats;
    // The cells of each marked category in view, gathered for its marks: on the way where each
    // pixel covers cells of its own (cells smaller than a pixel), else afterwards.
    const anyMarked = marked.some(m => m), onTheWay = anyMarked && cellPx < 1;
    const cells = marks.map(m => m ? new Uint32Array(m.of) : null), got = new Array(CATS.length).fill(0);
    const gather = (i0, i1, j0, j1) => {
      for (let i = i0; i < i1; ++i) {
        for (let j = j0, k = i * n + j; j < j1; ++j, ++k) {
          const c = cats[k];
          if (marked[c] && !(drawn.line && i === j) && got[c] < cells[c].length) cells[c][got[c]++] = k;
        }
      }
    };
    for (let y = 0; y < W; ++y) {
      const i0 = Math.floor(view.oy + y / cellPx), i1 = Math.min(n, Math.max(i0 + 1, Math.floor(view.oy + (y + 1) / cellPx)));
      for (let x = 0; x < W; ++x) {
        const j0 = Math.floor(view.ox + x / cellPx), j1 = Math.min(n, Math.max(j0 + 1, Math.floor(view.ox + (x + 1) / cellPx)));
        const o = 4 * (y * W + x);
        if (i0 >= i1 || j0 >= j1) { px[o + 3] = 0; continue; }
        const first = cats[i0 * n + j0];
        let cat = first;
        if (i1 - i0 > 1 || j1 - j0 > 1) {
          // Its cells by category, and the categories it has; most pixels of a sparse grid have
          // one only.
          let kinds = 0;
          for (let i = i0; i < i1; ++i) {
            for (let k = i * n + j0, e = i * n + j1; k < e; ++k) {
              const c = cats[k];
              if (here[c]++ === 0) met[kinds++] = c;
            }
          }
          if (kinds === 1) {
            here[first] = 0;
            if (onTheWay && marked[first]) gather(i0, i1, j0, j1);
          } else {
            let free = 0, top = first, some = false;
            for (let r = 0; r < kinds; ++r) {
              const c = met[r];
              if (!marked[c]) free += here[c]; else some = true;
              if (RANK[c] > RANK[top]) top = c;
            }
            if (onTheWay && some) gather(i0, i1, j0, j1);
            cat = top;
            const t = 52.9829189 * ((0.06711056 * x + 0.00583715 * y) % 1);
            let u = free ? (t - Math.floor(t)) * free : -1;
            // Picks the category and clears the counts for the next pixel.
            for (let r = 0; r < kinds; ++r) {
              const c = met[r], h = here[c];
              here[c] = 0;
              if (u < 0 || marked[c]) continue;
              u -= h;
              if (u < 0) cat = c;
            }
          }
        } else if (onTheWay && marked[first]) {
          gather(i0, i1, j0, j1);
        }
        const rgb = colours[cat];
        px[o] = rgb[0]; px[o + 1] = rgb[1]; px[o + 2] = rgb[2]; px[o + 3] = 255;
      }
    }
    function square(cx, cy, size, rgb) {
      const x0 = Math.min(Math.max(Math.round(cx - size / 2), 0), W - size), y0 = Math.min(Math.max(Math.round(cy - size / 2), 0), W - size);
      for (let y = y0; y < y0 + size; ++y) {
        for (let x = x0, o = 4 * (y * W + x0); x < x0 + size; ++x, o += 4) { px[o] = rgb[0]; px[o + 1] = rgb[1]; px[o + 2] = rgb[2]; px[o + 3] = 255; }
      }
    }
    // The marks of the rare categories; of a category drawn for fewer than all of its cells, an
    // even share of them.
    if (anyMarked) {
      if (!onTheWay) gather(drawn.r0, drawn.r1, drawn.c0, drawn.c1);
      for (const c of TELLING.slice().reverse()) {
        const m = marks[c];
        if (!m) continue;
        const all = cells[c], size = m.side - 2 * m.edge, count = Math.min(m.drawn, got[c]);
        for (let t = 0; t < count; ++t) {
          const k = all[Math.floor((t + 0.5) * got[c] / count)];
          const i = Math.floor(k / n), j = k % n;
          const cx = (j + 0.5 - view.ox) * cellPx, cy = (i + 0.5 - view.oy) * cellPx;
          if (m.edge) square(cx, cy, m.side, EDGE);
          square(cx, cy, size, colours[c]);
        }
      }
    }
    scaleLine(scale, marks, view.scale);
    const span = plot / view.scale;
    // The diagonal, where its cells are too small to show by themselves.
    if (drawn.line) {
      const rgb = [1, 3, 5].map(k => parseInt(DIAGONAL.substr(k, 2), 16));
      for (let t = Math.max(view.ox, view.oy); t < Math.min(view.ox, view.oy) + span; t += 0.5 / cellPx) {
        const x = Math.floor((t - view.ox) * cellPx), y = Math.floor((t - view.oy) * cellPx);
        if (x >= 0 && y >= 0 && x < W && y < W) { const o = 4 * (y * W + x); px[o] = rgb[0]; px[o + 1] = rgb[1]; px[o + 2] = rgb[2]; px[o + 3] = 255; }
      }
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.putImageData(img, M * dpr, M * dpr);
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    const s = view.scale;
    const first = Math.floor(view.ox), firstRow = Math.floor(view.oy), count = Math.ceil(plot / s) + 1;
    if (s >= 6) {
      ctx.strokeStyle = "rgba(0,0,0,0.35)"; ctx.lineWidth = 0.5;
      ctx.beginPath();
      for (let k = 0; k <= count; ++k) {
        const x = M + (first + k - view.ox) * s, y = M + (firstRow + k - view.oy) * s;
        if (x >= M && x <= M + plot) { ctx.moveTo(x, M); ctx.lineTo(x, M + plot); }
        if (y >= M && y <= M + plot) { ctx.moveTo(M, y); ctx.lineTo(M + plot, y); }
      }
      ctx.stroke();
    }
    if (s >= 9) {
      ctx.fillStyle = "#111"; ctx.font = Math.min(12, s - 2) + "px sans-serif";
      ctx.textBaseline = "middle";
      for (let k = 0; k < count; ++k) {
        const i = firstRow + k, j = first + k;
        if (i < n) { const y = M + (i - view.oy + 0.5) * s; if (y > M && y < M + plot) { ctx.textAlign = "right"; ctx.fillText(D.components[i], M - 4, y); } }
        if (j < n) {
          const x = M + (j - view.ox + 0.5) * s;
          if (x > M && x < M + plot) { ctx.save(); ctx.translate(x, M - 4); ctx.rotate(-Math.PI / 2); ctx.textAlign = "left"; ctx.fillText(D.components[j], 0, 0); ctx.restore(); }
        }
      }
      ctx.textAlign = "left"; ctx.textBaseline = "alphabetic";
    } else {
      // Which components the view spans, in place of names too small to read.
      ctx.fillStyle = "#444"; ctx.font = "11px sans-serif";
      if (s > fit) {
        const last = Math.min(n, Math.ceil(view.ox + plot / s)), lastRow = Math.min(n, Math.ceil(view.oy + plot / s));
        ctx.textAlign = "right"; ctx.fillText("rows " + D.components[firstRow] + " to " + D.components[lastRow - 1], M + plot, M - 20);
        ctx.fillText("columns " + D.components[first] + " to " + D.components[last - 1], M + plot, M - 6);
        ctx.textAlign = "left";
      }
      ctx.fillText("zoom in for names", 4, M - 6);
    }
    // A value given as NaN or an infinity: a white dot ringed in black, over its category's
    // colour, at any zoom (such cells are few).
    if (G.nonFinite) {
      const r = Math.max(2.5, s * 0.22);
      ctx.fillStyle = "#fff"; ctx.strokeStyle = "#000"; ctx.lineWidth = 1.5;
      for (const k of G.nonFinite) {
        const x = M + (k % n - view.ox + 0.5) * s, y = M + (Math.floor(k / n) - view.oy + 0.5) * s;
        if (x < M || y < M || x > M + plot || y > M + plot) continue;
        ctx.beginPath(); ctx.arc(x, y, r, 0, 2 * Math.PI); ctx.fill(); ctx.stroke();
      }
    }
    if (view.sel) {
      const [i, j] = view.sel;
      const x = M + (j - view.ox) * s, y = M + (i - view.oy) * s;
      ctx.strokeStyle = "#000"; ctx.lineWidth = 2;
      ctx.strokeRect(x - 1, y - 1, Math.max(s, 3) + 2, Math.max(s, 3) + 2);
    }
  }
  function cellAt(ev) {
    const r = canvas.getBoundingClientRect();
    const x = ev.clientX - r.left - M, y = ev.clientY - r.top - M;
    if (x < 0 || y < 0 || x >= plot || y >= plot) return null;
    const j = Math.floor(view.ox + x / view.scale), i = Math.floor(view.oy + y / view.scale);
    return i < n && j < n ? [i, j] : null;
  }
  let drag = null;
  canvas.addEventListener("wheel", ev => {
    ev.preventDefault();
    const r = canvas.getBoundingClientRect();
    const x = Math.min(Math.max(ev.clientX - r.left - M, 0), plot), y = Math.min(Math.max(ev.clientY - r.top - M, 0), plot);
    const cx = view.ox + x / view.scale, cy = view.oy + y / view.scale;
    view.scale *= ev.deltaY < 0 ? 1.25 : 0.8;
    clamp();
    view.ox = cx - x / view.scale; view.oy = cy - y / view.scale;
    draw();
  }, { passive: false });
  canvas.addEventListener("pointerdown", ev => { drag = { x: ev.clientX, y: ev.clientY, ox: view.ox, oy: view.oy, moved: false }; canvas.setPointerCapture(ev.pointerId); });
  canvas.addEventListener("pointermove", ev => {
    if (drag) {
      const dx = ev.clientX - drag.x, dy = ev.clientY - drag.y;
      if (Math.abs(dx) + Math.abs(dy) > 3) drag.moved = true;
      if (drag.moved) { view.ox = drag.ox - dx / view.scale; view.oy = drag.oy - dy / view.scale; draw(); return; }
    }
    const c = cellAt(ev);
    if (!c) { tip.style.display = "none"; return; }
    tip.textContent = cellText(G, c[0], c[1]).join("\n");
    tip.style.whiteSpace = "pre-wrap";
    tip.style.display = "block";
    tip.style.left = Math.min(ev.clientX + 14, window.innerWidth - 480) + "px";
    tip.style.top = (ev.clientY + 14) + "px";
  });
  canvas.addEventListener("pointerleave", () => { tip.style.display = "none"; });
  canvas.addEventListener("pointerup", ev => {
    const moved = drag && drag.moved;
    drag = null;
    if (moved) return;
    const c = cellAt(ev);
    if (c) select(c[0], c[1]);
  });
  function select(i, j, zoom) {
    view.sel = [i, j];
    if (zoom && view.scale < 12) {
      view.scale = Math.max(fit, Math.min(24, 12));
      view.ox = j - plot / view.scale / 2; view.oy = i - plot / view.scale / 2;
    }
    detail.textContent = cellText(G, i, j).join("\n");
    detail.style.whiteSpace = "pre-wrap";
    draw();
  }
  zoomIn.onclick = () => { const c = plot / view.scale / 2; const cx = view.ox + c, cy = view.oy + c; view.scale *= 1.5; clamp(); view.ox = cx - plot / view.scale / 2; view.oy = cy - plot / view.scale / 2; draw(); };
  zoomOut.onclick = () => { const c = plot / view.scale / 2; const cx = view.ox + c, cy = view.oy + c; view.scale /= 1.5; clamp(); view.ox = cx - plot / view.scale / 2; view.oy = cy - plot / view.scale / 2; draw(); };
  reset.onclick = () => { view.scale = fit; view.ox = 0; view.oy = 0; draw(); };
  G.select = (i, j, stay) => { select(i, j, true); if (!stay) holder.scrollIntoView({ block: "center" }); };

  // Beside the grid: its conflicts and its defaults, each a link that zooms to its cell.
  const side = el("div", { class: "side" });
  side.style.maxHeight = (plot + M) + "px";
  const found = conflictsAndDefaults(G);
  G.lists = { conflicts: found.conflicts.length, defaults: found.defaults.length, links: [] };
  function list(title, cells, text) {
    if (!cells.length) return;
    side.append(el("div", { class: "side-title", text: cells.length.toLocaleString("en-US") + " " + title }));
    const ol = el("ol");
    for (const k of cells.slice(0, LISTED)) {
      const i = Math.floor(k / n), j = k % n;
      const a = el("a", { class: "cell", href: "#cell=" + G.index + "," + i + "," + j, text: "(" + D.components[i] + ", " + D.components[j] + ")" });
      a.addEventListener("click", ev => { ev.preventDefault(); select(i, j, true); });
      G.lists.links.push(a);
      ol.append(el("li", {}, a, text(k)));
    }
    side.append(ol);
    if (cells.length > LISTED) side.append(el("div", { class: "note", text: "... and " + (cells.length - LISTED).toLocaleString("en-US") + " more" }));
  }
  list(found.conflicts.length === 1 ? "conflict" : "conflicts", found.conflicts, k => {
    const i = Math.floor(k / n), j = k % n, now = cellValue(G, k);
    if (now === undefined) return "";
    // An overwritten side listed by itself: its other side is no cell in conflict.
    if (KEY[G.cats[k]] === "overwritten") return " " + num(cellBefore(G, k)) + " overwritten by " + num(now);
    const other = cellBefore(G, j * n + i);
    return " kept " + num(now) + (other === undefined ? "" : " over " + num(other));
  });
  list(found.defaults.length === 1 ? "default" : "defaults", found.defaults, k => {
    const v = cellValue(G, k);
    return v === undefined ? "" : " " + num(v);
  });
  // How many cells of each category, in the legend's words.
  const counts = el("div", { class: "counts" });
  G.counts.forEach((k, c) => { if (k) counts.append(el("span", {}, swatch(c), CATS[c].text + ": " + k.toLocaleString("en-US"))); });
  if (G.nonFinite) counts.append(el("span", {}, el("span", { class: "dot" }), "given as NaN or infinity: " + G.nonFinite.size.toLocaleString("en-US")));
  const body = el("div", { class: "grid-body" }, canvas);
  if (side.childNodes.length) body.append(side);
  holder.append(el("h3", { text: G.g.title }), el("div", { class: "note", text: empty ? "nothing given or changed in this table" : "row i, column j: the pair (i, j)" }), tools, body, counts, scale, detail);
  G.scale = () => scale.textContent;
  G.plot = () => { const r = canvas.getBoundingClientRect(); return { x: Math.round(r.left + window.scrollX + M), y: Math.round(r.top + window.scrollY + M), w: plot, h: plot }; };
  draw();
}

function valueTable(t) {
  const box = el("div");
  box.append(el("h3", { text: t.title }));
  if (t.sameAs) { box.append(el("p", { class: "note", text: "the same as under " + t.sameAs })); return box; }
  if (t.alsoBy) box.append(el("p", { class: "note", text: "written alike by " + t.alsoBy.join(", ") + " too" }));
  const tab = el("table", { class: "values" });
  const head = el("tr", {}, el("th", { class: "lab", text: t.corner }));
  for (const c of t.columns) head.append(el("th", { text: c }));
  tab.append(head);
  for (const row of t.rows) {
    const tr = el("tr", {}, el("td", { class: "lab", text: row.label }));
    for (const c of row.cells) {
      if (c === null) { tr.append(el("td", { text: "-" })); continue; }
      const td = el("td", { text: num(c[0]) + (c.length > 2 && c[2] !== null ? " \u2190 " + num(c[2]) : "") + (c[3] ? " ?" : "") });
      td.style.background = CATS[c[1]].colour + "55";
      td.title = CATS[c[1]].text + (c[3] ? "; given in the problem as NaN or infinity" : "");
      tr.append(td);
    }
    tab.append(tr);
  }
  box.append(tab);
  return box;
}

// A link to cell (i, j) of grid g that selects it, zoomed in; to the grid as a whole where i < 0.
function cellLink(g, i, j) {
  const whole = i < 0, title = D.grids[g].title;
  const a = el("a", { class: "cell", href: whole ? "#g" + g : "#cell=" + g + "," + i + "," + j,
                      text: whole ? "show " + title : "show the cell (" + D.components[i] + ", " + D.components[j] + ") in " + title });
  a.addEventListener("click", ev => { ev.preventDefault(); if (whole) document.getElementById("g" + g).scrollIntoView({ block: "center" }); else grids[g].select(i, j); });
  return a;
}

// ---- the page ----
page.append(el("h1", { text: D.title }));
page.append(el("div", { class: "meta", text: D.file + " \u00b7 " + N + " component" + (N === 1 ? "" : "s") + " \u00b7 " + D.datasets + " data set" + (D.datasets === 1 ? "" : "s") + " \u00b7 vorax " + D.vorax + (D.library ? " \u00b7 " + D.library : "") }));
page.append(el("h2", { text: "Summary" }));
const sum = el("table", { class: "summary mono" });
for (const s of D.summary.routines) sum.append(el("tr", {}, el("td", { text: s.routine }), el("td", { text: s.line })));
sum.append(el("tr", {}, el("td", { text: "" }), el("td", { text: D.summary.closing })));
page.append(sum);
if (D.notesCount) {
  const box = el("details", { id: "notes" });
  if (D.notesCount <= 5) box.open = true;
  box.append(el("summary", { text: D.notesCount.toLocaleString("en-US") + " note" + (D.notesCount === 1 ? "" : "s") + ": where the library's rules may surprise" }));
  const ul = el("ul");
  D.notes.forEach((n, k) => {
    const li = el("li", { text: n });
    const at = D.noteCells[k];
    if (at) li.append(" ", cellLink(at[0], at[1], at[2]));
    ul.append(li);
  });
  if (D.notesCount > D.notes.length) ul.append(el("li", { class: "note", text: "... and " + (D.notesCount - D.notes.length).toLocaleString("en-US") + " more notes" }));
  box.append(ul);
  page.append(box);
}
page.append(el("h3", { text: "Legend: what set-up did in each cell" }));
const legend = el("div", { class: "legend" });
CATS.forEach((c, k) => legend.append(el("span", {}, swatch(k), c.text)));
const anyNonFinite = grids.some(G => G.nonFinite) || D.routines.some(r => r.tables.some(t => t.rows.some(row => row.cells.some(c => c && c[3]))));
if (anyNonFinite) legend.append(el("span", { class: "nonfinite" }, el("span", { class: "dot" }), "given as NaN or infinity (\"?\" in a table)"));
page.append(legend);
if (D.grids.some(g => PLOT / g.n < MARK_PX.kept)) {
  page.append(el("p", { class: "note", text: "Zoomed out, a grid keeps proportions: a pixel that covers several cells takes the category of one of them, each as often as its share, " +
    "so that each category covers about its share of the grid. A category of fewer than 1 in " + Math.round(1 / RARE) + " of the cells in view is drawn as marks larger than its cells, " +
    "so as to be found (conflicts " + MARK_PX.kept + " pixels and edged, defaults " + MARK_PX["default"] + ", the others " + MIN_MARK_PX + "), its marks covering at most " +
    Math.round(100 * MARKS) + " % of the grid: the line under a grid says when, and how large. The diagonal is drawn as a line; the list beside a grid leads to each of its conflicts and defaults." }));
}

D.routines.forEach((r, ri) => {
  const sec = el("section");
  sec.append(el("h2", { text: r.name + ": " + r.title }));
  sec.append(el("p", { text: r.summary }));
  if (r.services.length) sec.append(el("p", { class: "note", text: "host services: " + r.services.map(s => s.service + (s.calls > 1 ? " \u00d7" + s.calls : "")).join(", ") }));
  for (const gi of r.grids) {
    const holder = el("div", { class: "grid", id: "g" + gi });
    sec.append(holder);
    drawGrid(grids[gi], holder);
  }
  if (r.warnings.length) {
    const box = el("details");
    if (r.warnings.length <= 5) box.open = true;
    box.append(el("summary", { text: (r.warnings.length + r.warningsNotListed) + " warning" + (r.warnings.length + r.warningsNotListed === 1 ? "" : "s") + ", each with the cell it concerns" }));
    const ol = el("ol", { class: "warnings" });
    r.warnings.forEach(w => {
      const li = el("li");
      li.append(el("div", { class: "mono pre", text: "warning " + w.gate + ": gate answered " + w.answer + (w.printed ? ", printed:" : ", not printed") }));
      if (w.records.length) li.append(el("pre", { text: w.records.join("\n") }));
      if (w.explanation) li.append(el("div", { class: "expl", text: w.explanation }));
      if (w.grid !== undefined) li.append(cellLink(w.grid, w.row, w.col));
      ol.append(li);
    });
    box.append(ol);
    sec.append(box);
    if (r.warningsNotListed > 0) sec.append(el("p", { class: "note", text: "... and " + r.warningsNotListed + " more warnings (vorax run --json lists them all)" }));
  } else {
    sec.append(el("p", { class: "note", text: "no warnings" }));
  }
  for (const t of r.tables) sec.append(valueTable(t));
  page.append(sec);
});

// "#cell=G,I,J" selects cell (I, J) of grid G (all from 0) when the page opens.
const wanted = /^#cell=(\d+),(\d+),(\d+)$/.exec(location.hash);
if (wanted && grids[+wanted[1]] && grids[+wanted[1]].select) grids[+wanted[1]].select(+wanted[2], +wanted[3], true);
// "#layer=changes" opens every grid on the layer of only what set-up changed.
if (location.hash === "#layer=changes") for (const G of grids) if (G.layer) G.layer("changes");

// How long the page took to draw, for measuring it (milliseconds from the start of navigation).
document.body.dataset.drawnMs = String(Math.round(performance.now()));

// For tests: with #verify, the page writes what it decoded and what it loaded into the DOM.
if (location.hash === "#verify") {
  // Where each grid is drawn, taken before any link is followed (following one fills the cell's
  // detail below the grid, which moves what follows).
  const plots = grids.map(G => G.plot()), scales = grids.map(G => G.scale());
  // The first note's link, followed before any other: the grid and the cell it selects.
  const noteFollowed = (() => {
    const a = document.querySelector("#notes a.cell");
    if (!a) return null;
    a.click();
    const G = grids.find(G => G.view.sel);
    return G ? { title: G.g.title, selected: G.view.sel } : null;
  })();
  const out = { grids: grids.map((G, k) => {
                  const g = { routine: G.g.routine, title: G.g.title, n: G.g.n, plot: plots[k], scale: scales[k], counts: {}, conflicts: G.lists.conflicts, defaults: G.lists.defaults };
                  G.counts.forEach((m, c) => { g.counts[CATS[c].key] = m; });
                  g.nonFinite = G.nonFinite ? Array.from(G.nonFinite).sort((a, b) => a - b) : [];
                  // Every cell's category by its initial, for pages small enough to compare cell by cell.
                  if (G.g.n <= 300) g.cats = Array.from(G.cats, c => CATS[c].key[0]).join("");
                  // The first link beside the grid, followed: the cell it selects and how large a cell is drawn then.
                  if (G.lists.links.length) { G.lists.links[0].click(); g.firstLink = { text: G.lists.links[0].textContent, selected: G.view.sel, cellPx: G.view.scale }; }
                  return g;
                }),
                components: D.components, colours: Object.fromEntries(CATS.map(c => [c.key, c.colour])), names: Object.fromEntries(CATS.map(c => [c.key, c.text])), diagonal: DIAGONAL,
                legendNonFinite: document.querySelector(".legend .nonfinite") !== null,
                notes: D.notesCount ? document.querySelector("#notes > summary").textContent : "",
                // Each note shown, and the link to its cell.
                noteLinks: Array.from(document.querySelectorAll("#notes li"), li => { const a = li.querySelector("a.cell"); return { text: li.textContent, link: a ? a.textContent : "" }; }),
                noteFollowed,
                resources: performance.getEntriesByType("resource").length, warnings: D.routines.map(r => r.warnings.length),
                // Milliseconds from the start of navigation to the page drawn.
                ms: Math.round(performance.now()), done: true };
  const pre = el("pre", { id: "vorax-verify" });
  pre.textContent = JSON.stringify(out);
  document.body.append(pre);
}
})();
