#include "report/html.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>

#include "reading/numbers.hpp"

namespace vorax::cli {
namespace {

using Json = nlohmann::ordered_json;

// The colour of each category, in Category order: the Okabe-Ito palette (distinguishable with
// every common colour-vision deficiency, and in print), white for "not given" and grey for cells
// outside what the routine does.
constexpr const char* kColours[kCategoryCount] = {
    "#9a9a9a",  // not part
    "#009E73",  // equal: bluish green
    "#56B4E9",  // filled: sky blue
    "#0072B2",  // kept: blue
    "#D55E00",  // overwritten: vermillion
    "#CC79A7",  // default: reddish purple
    "#E69F00",  // set: orange
    "#F0E442",  // untouched: yellow
    "#ffffff",  // absent: white
};

std::string base64(const std::string& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t k = 0;
  for (; k + 2 < bytes.size(); k += 3) {
    const auto a = static_cast<unsigned char>(bytes[k]);
    const auto b = static_cast<unsigned char>(bytes[k + 1]);
    const auto c = static_cast<unsigned char>(bytes[k + 2]);
    out += kDigits[a >> 2];
    out += kDigits[((a & 3) << 4) | (b >> 4)];
    out += kDigits[((b & 15) << 2) | (c >> 6)];
    out += kDigits[c & 63];
  }
  if (k < bytes.size()) {
    const auto a = static_cast<unsigned char>(bytes[k]);
    const unsigned b = k + 1 < bytes.size() ? static_cast<unsigned char>(bytes[k + 1]) : 0U;
    out += kDigits[a >> 2];
    out += kDigits[((a & 3) << 4) | (b >> 4)];
    out += k + 1 < bytes.size() ? kDigits[(b & 15) << 2] : '=';
    out += '=';
  }
  return out;
}

// 64-bit reals and 32-bit indices as little-endian bytes, as the page's DataView reads them.
void putReal(std::string& out, double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  for (int b = 0; b < 8; ++b) out += static_cast<char>((bits >> (8 * b)) & 0xff);
}

void putIndex(std::string& out, std::uint32_t k) {
  for (int b = 0; b < 4; ++b) out += static_cast<char>((k >> (8 * b)) & 0xff);
}

// The categories of a grid, row by row, in the smaller of two encodings: runs (a category byte
// and the run's length as a little-endian base-128 number) or two cells to a byte.
Json encodeCategories(const std::vector<std::uint8_t>& cats) {
  std::string runs;
  for (std::size_t k = 0; k < cats.size();) {
    std::size_t len = 1;
    while (k + len < cats.size() && cats[k + len] == cats[k]) ++len;
    runs += static_cast<char>(cats[k]);
    for (std::size_t v = len;;) {
      const auto low = static_cast<unsigned char>(v & 127);
      v >>= 7;
      if (v == 0) {
        runs += static_cast<char>(low);
        break;
      }
      runs += static_cast<char>(low | 128);
    }
    k += len;
  }
  std::string nibbles((cats.size() + 1) / 2, '\0');
  for (std::size_t k = 0; k < cats.size(); ++k) {
    nibbles[k / 2] = static_cast<char>(static_cast<unsigned char>(nibbles[k / 2]) |
                                       (cats[k] << (k % 2 == 0 ? 0 : 4)));
  }
  if (runs.size() <= nibbles.size()) return {{"enc", "runs"}, {"cats", base64(runs)}};
  return {{"enc", "nibbles"}, {"cats", base64(nibbles)}};
}

Json jsonReal(double x) {
  if (std::isfinite(x)) return x;
  return formatReal(x);
}

Json grid(const RoutineReport& r, const Table& t) {
  const std::size_t n = t.rows.size();
  std::vector<std::uint8_t> cats(n * n);
  std::string after;
  std::string changedAt;
  std::string changedBefore;
  std::string changedAfter;
  const bool full = static_cast<Index>(n) <= kHtmlValueComponents;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const Cell& c = t.rows[i].cells[j];
      const std::size_t k = i * n + j;
      cats[k] = static_cast<std::uint8_t>(c.category);
      if (full) putReal(after, c.after);
      const bool conflict = c.category == Category::Kept || c.category == Category::Overwritten;
      if (c.changed || (!full && conflict)) {
        if (!full && !conflict) continue;
        putIndex(changedAt, static_cast<std::uint32_t>(k));
        putReal(changedBefore, c.before);
        putReal(changedAfter, c.after);
      }
    }
  }
  Json g = {{"routine", r.run->routine->name},
            {"title", t.title},
            {"array", t.array},
            {"value", t.value},
            {"dataset", t.dataset},
            {"n", n}};
  g.update(encodeCategories(cats));
  g["values"] = full ? "all" : "conflicts";
  g["after"] = full ? Json(base64(after)) : Json(nullptr);
  g["changed"] = {{"at", base64(changedAt)},
                  {"before", base64(changedBefore)},
                  {"after", base64(changedAfter)}};
  return g;
}

Json table(const Table& t) {
  Json rows = Json::array();
  for (const Table::Row& row : t.rows) {
    Json cells = Json::array();
    for (const Cell& c : row.cells) {
      if (!c.used) {
        cells.push_back(nullptr);
        continue;
      }
      Json cell = {jsonReal(c.after), static_cast<int>(c.category)};
      if (c.changed) cell.push_back(jsonReal(c.before));
      cells.push_back(cell);
    }
    rows.push_back({{"label", row.label}, {"cells", cells}});
  }
  Json j = {{"title", t.title}, {"corner", t.corner}, {"columns", t.columns}, {"rows", rows}};
  if (!t.sameAs.empty()) j["sameAs"] = t.sameAs;
  if (!t.alsoBy.empty()) j["alsoBy"] = t.alsoBy;
  return j;
}

std::string escapeHtml(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// JSON inside a script element: "</" would end the element early.
std::string scriptSafe(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (std::size_t k = 0; k < json.size(); ++k) {
    if (json[k] == '<' && k + 1 < json.size() && (json[k + 1] == '/' || json[k + 1] == '!')) {
      out += "\\u003c";
      continue;
    }
    out += json[k];
  }
  return out;
}

Json pageData(const Problem& p, const std::vector<RoutineReport>& reports,
              const ReportOptions& options) {
  Json d;
  d["format"] = 1;
  d["vorax"] = VORAX_VERSION;
  d["title"] = p.title.empty() ? p.file : p.title;
  d["file"] = p.file;
  d["library"] = options.library;
  Json ids = Json::array();
  for (const Component& c : p.components) ids.push_back(c.id);
  d["components"] = ids;
  d["datasets"] = p.datasets;
  d["marker"] = jsonReal(p.host.marker);
  Json cats = Json::array();
  for (int k = 0; k < kCategoryCount; ++k) {
    const auto c = static_cast<Category>(k);
    cats.push_back({{"key", std::string(categoryKey(c))},
                    {"text", std::string(categoryText(c))},
                    {"colour", kColours[k]}});
  }
  d["categories"] = cats;
  d["notes"] = options.notes;
  Json lines = Json::array();
  for (const RoutineReport& r : reports) {
    lines.push_back({{"routine", r.run->routine->name}, {"line", summaryLine(r)}});
  }
  d["summary"] = {{"routines", lines}, {"closing", closingLine(reports)}};
  Json grids = Json::array();
  Json routines = Json::array();
  for (const RoutineReport& r : reports) {
    const RoutineRun& run = *r.run;
    std::map<int, int> gridOf;  // the routine's table index -> the page's grid index
    Json routineGrids = Json::array();
    Json tables = Json::array();
    for (std::size_t k = 0; k < r.tables.size(); ++k) {
      const Table& t = r.tables[k];
      if (t.pairs) {
        gridOf[static_cast<int>(k)] = static_cast<int>(grids.size());
        routineGrids.push_back(grids.size());
        grids.push_back(grid(r, t));
      } else {
        tables.push_back(table(t));
      }
    }
    Json services = Json::array();
    for (const refhost::ServiceCall& call : run.services) {
      if (call.service == "HOST_MSGCHECK" || call.service == "HOST_MSGPRINT") continue;
      if (!services.empty() && services.back()["service"] == call.service) {
        services.back()["calls"] = services.back()["calls"].get<int>() + 1;
      } else {
        services.push_back({{"service", call.service}, {"calls", 1}});
      }
    }
    Json warnings = Json::array();
    for (std::size_t k = 0; k < run.services.size() && warnings.size() < kHtmlWarnings; ++k) {
      const refhost::ServiceCall& call = run.services[k];
      if (call.service != "HOST_MSGCHECK") continue;
      const refhost::GateCall& g = run.gateCalls[call.index];
      Json w = {{"gate", "\"" + g.name + "\" class " + std::to_string(g.messageClass) + " number " +
                             std::to_string(g.messageNumber)},
                {"answer", g.answer},
                {"records", Json::array()}};
      if (k + 1 < run.services.size() && run.services[k + 1].service == "HOST_MSGPRINT") {
        for (const std::string& rec : run.prints[run.services[k + 1].index].issued) {
          std::string s = rec;
          while (!s.empty() && s.back() == ' ') s.pop_back();
          w["records"].push_back(s);
        }
      }
      w["printed"] = !w["records"].empty();
      if (call.index < r.notes.size()) {
        const WarningNote& note = r.notes[call.index];
        if (!note.explanation.empty()) w["explanation"] = note.explanation;
        const auto at = gridOf.find(note.table);
        if (at != gridOf.end()) {
          w["grid"] = at->second;
          w["row"] = note.row;
          w["col"] = note.column;
        }
      }
      warnings.push_back(w);
    }
    routines.push_back({{"name", run.routine->name},
                        {"title", run.routine->title},
                        {"summary", summaryLine(r)},
                        {"services", services},
                        {"warnings", warnings},
                        {"warningsNotListed", run.gateCalls.size() - warnings.size()},
                        {"grids", routineGrids},
                        {"tables", tables}});
  }
  d["routines"] = routines;
  d["grids"] = grids;
  return d;
}

// The page around its data: styles and script inline. The content security policy lets the page
// load nothing at all: no script, style, image, font or connection from anywhere else.
constexpr std::string_view kPageHead = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)HTML";

constexpr std::string_view kPageStyle = R"HTML(</title>
<style>
body { font: 14px/1.4 system-ui, sans-serif; margin: 1.5em auto; max-width: 1100px; padding: 0 1em; color: #111; }
h1 { font-size: 1.5em; margin-bottom: .2em; }
h2 { font-size: 1.2em; border-bottom: 1px solid #bbb; margin-top: 2em; }
h3 { font-size: 1em; margin: 1.2em 0 .3em; }
.meta { color: #444; }
pre, code, .mono { font-family: ui-monospace, "DejaVu Sans Mono", monospace; font-size: 12.5px; }
pre { background: #f6f6f6; padding: .5em .7em; overflow-x: auto; margin: .3em 0; }
table.summary td { padding: 1px 10px 1px 0; vertical-align: top; }
.legend { display: flex; flex-wrap: wrap; gap: 4px 16px; margin: .5em 0 1em; }
.legend span.sw, .sw { display: inline-block; width: 14px; height: 14px; border: 1px solid #444; vertical-align: -2px; margin-right: 5px; }
.grid { display: inline-block; vertical-align: top; margin: 0 1.5em 1.2em 0; }
.grid canvas { border: 1px solid #888; cursor: crosshair; touch-action: none; display: block; }
.grid .tools button { font-size: 12px; margin-right: 4px; }
.grid .detail { min-height: 3.6em; max-width: 720px; font-size: 12.5px; }
#tip { position: fixed; pointer-events: none; background: #fff; border: 1px solid #333; padding: 4px 7px; font-size: 12.5px; max-width: 460px; display: none; z-index: 10; box-shadow: 2px 2px 6px rgba(0,0,0,.25); }
ol.warnings li { margin-bottom: .6em; }
.expl { color: #0b4f8a; }
table.values { border-collapse: collapse; margin: .3em 0 1em; font-size: 12.5px; }
table.values th, table.values td { border: 1px solid #ccc; padding: 2px 6px; text-align: right; }
table.values th { background: #eee; }
table.values td.lab, table.values th.lab { text-align: left; }
.note { color: #555; font-style: italic; }
.pre { white-space: pre; }
.counts { display: flex; flex-wrap: wrap; gap: 2px 12px; font-size: 12px; color: #333; max-width: 720px; }
details > summary { cursor: pointer; font-weight: 600; margin: .6em 0 .3em; }
a.cell { cursor: pointer; }
@media print { #tip, .tools { display: none; } body { max-width: none; } * { -webkit-print-color-adjust: exact; print-color-adjust: exact; } }
</style>
</head>
<body>
<noscript><p>This page draws its grids with a script; with scripts off, read the text or JSON report (vorax run PROBLEM or vorax run --json PROBLEM).</p></noscript>
<div id="page"></div>
<div id="tip"></div>
<script type="application/json" id="vorax-data">)HTML";

constexpr std::string_view kPageScript = R"HTML(</script>
<script>
"use strict";
(function () {
const D = JSON.parse(document.getElementById("vorax-data").textContent);
const CATS = D.categories;
const N = D.components.length;
// How strongly a category shows where several cells share one pixel of a zoomed-out grid.
const PRIORITY = { overwritten: 9, kept: 8, "default": 7, filled: 6, set: 5, equal: 4, untouched: 3, absent: 2, "not-part": 1 };
const RANK = CATS.map(c => PRIORITY[c.key] || 0);
const RGB = CATS.map(c => [1, 3, 5].map(k => parseInt(c.colour.substr(k, 2), 16)));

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
function num(x) {
  if (typeof x === "string") return x;
  if (x === D.marker) return "missing";
  if (x === -D.marker) return "-missing";
  if (Object.is(x, -0)) return "-0";
  return String(Number(x.toPrecision(6)));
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
  G.counts = new Array(CATS.length).fill(0);
  for (const c of G.cats) G.counts[c]++;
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
  const ch = G.changed.get(k);
  if (ch) lines.push("before " + num(ch[0]) + ", after " + num(ch[1]));
  else if (G.after) lines.push("value " + num(G.after[k]) + (c.key === "not-part" ? "" : " (unchanged)"));
  else lines.push("values of unchanged cells are not stored in pages over " + 300 + " components: vorax run --json or --csv has them");
  for (const [ri, wi] of G.warnings.get(k) || []) {
    const w = D.routines[ri].warnings[wi];
    lines.push("warning: " + (w.records.length ? w.records.map(s => s.trim()).join(" / ") : w.gate + " (not printed)"));
    if (w.explanation) lines.push(w.explanation);
  }
  return lines;
}

// One grid on a canvas: the whole grid fitted at first; the wheel zooms about the pointer,
// dragging pans, a click selects a cell.
function drawGrid(G, holder) {
  const n = G.g.n;
  const M = 78;  // margin for the component names, drawn once cells are large enough
  const plot = Math.max(120, Math.min(640, n * 48));
  const canvas = el("canvas");
  const dpr = window.devicePixelRatio || 1;
  canvas.width = (plot + M) * dpr; canvas.height = (plot + M) * dpr;
  canvas.style.width = (plot + M) + "px"; canvas.style.height = (plot + M) + "px";
  const ctx = canvas.getContext("2d");
  const fit = plot / n;
  const view = { scale: fit, ox: 0, oy: 0, sel: null };
  const detail = el("div", { class: "detail mono" });
  const tools = el("div", { class: "tools" });
  const zoomIn = el("button", { text: "+" }), zoomOut = el("button", { text: "\u2212" }), reset = el("button", { text: "fit" });
  tools.append(zoomIn, zoomOut, reset, el("span", { class: "note", text: n > 12 ? " wheel: zoom, drag: pan, click: select" : " click a cell to select it" }));
  function clamp() {
    view.scale = Math.min(Math.max(view.scale, fit), 64);
    const span = plot / view.scale;
    view.ox = Math.min(Math.max(view.ox, 0), n - span);
    view.oy = Math.min(Math.max(view.oy, 0), n - span);
  }
  function draw() {
    clamp();
    const W = Math.round(plot * dpr);
    const img = ctx.createImageData(W, W);
    const px = img.data;
    const cellPx = view.scale * dpr;
    for (let y = 0; y < W; ++y) {
      const i0 = Math.floor(view.oy + y / cellPx), i1 = Math.max(i0 + 1, Math.floor(view.oy + (y + 1) / cellPx));
      for (let x = 0; x < W; ++x) {
        const j0 = Math.floor(view.ox + x / cellPx), j1 = Math.max(j0 + 1, Math.floor(view.ox + (x + 1) / cellPx));
        let best = -1, cat = 0;
        for (let i = i0; i < i1 && i < n; ++i) {
          for (let j = j0; j < j1 && j < n; ++j) {
            const c = G.cats[i * n + j];
            if (RANK[c] > best) { best = RANK[c]; cat = c; }
          }
        }
        const o = 4 * (y * W + x), rgb = RGB[cat];
        px[o] = rgb[0]; px[o + 1] = rgb[1]; px[o + 2] = rgb[2]; px[o + 3] = best < 0 ? 0 : 255;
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
      ctx.fillStyle = "#444"; ctx.font = "11px sans-serif";
      ctx.fillText("zoom in for names", 4, M - 6);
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
  // How many cells of each category, in the legend's words.
  const counts = el("div", { class: "counts" });
  G.counts.forEach((k, c) => { if (k) counts.append(el("span", {}, swatch(c), CATS[c].text + ": " + k.toLocaleString("en-US"))); });
  holder.append(el("h3", { text: G.g.title }), el("div", { class: "note", text: "row i, column j: the pair (i, j)" }), tools, canvas, counts, detail);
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
      const td = el("td", { text: num(c[0]) + (c.length > 2 ? " \u2190 " + num(c[2]) : "") });
      td.style.background = CATS[c[1]].colour + "55";
      td.title = CATS[c[1]].text;
      tr.append(td);
    }
    tab.append(tr);
  }
  box.append(tab);
  return box;
}

// ---- the page ----
page.append(el("h1", { text: D.title }));
page.append(el("div", { class: "meta", text: D.file + " \u00b7 " + N + " component" + (N === 1 ? "" : "s") + " \u00b7 " + D.datasets + " data set" + (D.datasets === 1 ? "" : "s") + " \u00b7 vorax " + D.vorax + (D.library ? " \u00b7 " + D.library : "") }));
page.append(el("h2", { text: "Summary" }));
const sum = el("table", { class: "summary mono" });
for (const s of D.summary.routines) sum.append(el("tr", {}, el("td", { text: s.routine }), el("td", { text: s.line })));
sum.append(el("tr", {}, el("td", { text: "" }), el("td", { text: D.summary.closing })));
page.append(sum);
if (D.notes.length) {
  const box = el("details");
  if (D.notes.length <= 5) box.open = true;
  box.append(el("summary", { text: D.notes.length + " note" + (D.notes.length === 1 ? "" : "s") + ": where the library's rules may surprise" }));
  const ul = el("ul");
  for (const n of D.notes) ul.append(el("li", { text: n }));
  box.append(ul);
  page.append(box);
}
page.append(el("h3", { text: "Legend: what set-up did in each cell" }));
const legend = el("div", { class: "legend" });
CATS.forEach((c, k) => legend.append(el("span", {}, swatch(k), c.text)));
page.append(legend);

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
      if (w.grid !== undefined) {
        const whole = w.row < 0;
        const a = el("a", { class: "cell", href: "#" + "g" + w.grid, text: whole ? "show " + D.grids[w.grid].title : "show the cell (" + D.components[w.row] + ", " + D.components[w.col] + ") in " + D.grids[w.grid].title });
        a.addEventListener("click", ev => { ev.preventDefault(); if (whole) document.getElementById("g" + w.grid).scrollIntoView({ block: "center" }); else grids[w.grid].select(w.row, w.col); });
        li.append(a);
      }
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

// How long the page took to draw, for measuring it (milliseconds from the start of navigation).
document.body.dataset.drawnMs = String(Math.round(performance.now()));

// For tests: with #verify, the page writes what it decoded and what it loaded into the DOM.
if (location.hash === "#verify") {
  const out = { grids: grids.map(G => ({ routine: G.g.routine, title: G.g.title, n: G.g.n, cats: Array.from(G.cats, c => CATS[c].key[0]).join("") })),
                resources: performance.getEntriesByType("resource").length, warnings: D.routines.map(r => r.warnings.length),
                // Milliseconds from the start of navigation to the page drawn.
                ms: Math.round(performance.now()), done: true };
  const pre = el("pre", { id: "vorax-verify" });
  pre.textContent = JSON.stringify(out);
  document.body.append(pre);
}
})();
</script>
</body>
</html>
)HTML";

}  // namespace

void writeHtml(std::ostream& out, const Problem& problem, const std::vector<RoutineReport>& reports,
               const ReportOptions& options) {
  const std::string title = "vorax: " + (problem.title.empty() ? problem.file : problem.title);
  out << kPageHead << escapeHtml(title) << kPageStyle
      << scriptSafe(pageData(problem, reports, options).dump()) << kPageScript;
}

}  // namespace vorax::cli
