// vorax._vorax, the problems: a problem file read, a problem made from its text and the arrays
// handed over with it, what `vorax check` says of it, and the model sections the package's
// keyword arguments follow.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "bindings.hpp"
#include "models/table.hpp"
#include "reading/arrays.hpp"
#include "reading/json_events.hpp"
#include "reading/load.hpp"
#include "reading/reader_notes.hpp"
#include "reading/schema.hpp"
#include "report/check.hpp"

namespace vorax::python {

namespace {

// Both arguments are evaluated before the test, so `x` is built even when it is then dropped; it
// must be something that can be built from an unknown value too.
py::object orNone(bool known, py::object x) { return known ? x : py::none(); }

// The one shape in which errors and notes reach Python; located_error uses it as well. Line and
// column hang on the same test, so they are both given or both None.
py::dict diagnostic(const Diagnostic& d) {
  py::dict out;
  out["file"] = d.file;
  out["pointer"] = orNone(d.hasPointer, py::str(d.pointer));
  out["line"] = orNone(d.at.known(), py::int_(d.at.line));
  out["column"] = orNone(d.at.known(), py::int_(d.at.column));
  out["message"] = d.message;
  out["text"] = d.text();
  return out;
}

// A problem with errors does not raise here: the caller gets a Loaded whose `ok` is false, with
// the errors inside.
std::shared_ptr<Loaded> loadFile(const std::string& path, std::uint64_t maxBytes) {
  auto l = std::make_shared<Loaded>();
  ReadOptions o;
  // 0 leaves the limit that ReadOptions starts with.
  if (maxBytes > 0) o.maxBytes = maxBytes;
  l->result = loadProblemFile(path, o);
  // Kept for checkText, which names the problem by it. parseText leaves it empty, and checkText
  // then falls back on the name inside the problem.
  l->path = path;
  return l;
}

}  // namespace

// The result borrows: x and given point into the numpy arrays, so `arrays` has to outlive it and
// whatever reads through it. Only the names are copied.
std::vector<ArrayValues> arrayValues(const std::vector<ArrayArgument>& arrays) {
  std::vector<ArrayValues> values;
  for (const auto& [section, list, field, dataset, x, given] : arrays) {
    if (x.ndim() < 1 || x.ndim() > 2 || x.ndim() != given.ndim() || x.size() != given.size()) {
      throw std::invalid_argument("vorax: " + section + " " + field +
                                  ": values and mask of different shapes");
    }
    ArrayValues av;
    av.section = section;
    av.list = list;
    av.field = field;
    av.dataset = dataset;
    av.rows = x.shape(0);
    // A one-dimensional array counts as a single column: 5 values become 5 rows of 1, while an
    // array of shape (3, 4) keeps its 3 rows of 4.
    av.cols = x.ndim() == 2 ? x.shape(1) : 1;
    av.x = x.data();
    av.given = given.data();
    values.push_back(std::move(av));
  }
  return values;
}

// Tells whether arrays handed over again are the ones a problem was read from, without keeping a
// copy of them. Equal input gives an equal sum; different input could in principle give the same
// one, since only 64 bits are kept.
std::uint64_t fingerprintOf(const std::vector<ArrayValues>& values) {
  // Each word mixed with its place before it is added, so that values moved between cells,
  // as well as values changed, change the sum.
  std::uint64_t h = values.size();
  // A plain sum would not notice two cells trading values; mixing in the place makes each word
  // count differently by position. The arithmetic is unsigned, so overflow wraps and is well
  // defined.
  const auto add = [&h](std::uint64_t word, std::uint64_t place) {
    h += (word ^ (place * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
  };
  std::uint64_t place = 0;
  for (const ArrayValues& av : values) {
    // std::hash promises equal results only within one run of the program, so a fingerprint must
    // not be stored and compared in a later process.
    for (const std::string* s : {&av.section, &av.list, &av.field}) {
      add(std::hash<std::string>{}(*s), place++);
    }
    add(static_cast<std::uint64_t>(av.dataset), place++);
    // The shape goes in as well as the cells, so the same six values laid out as 2 by 3 and as 3
    // by 2 give different words.
    add(static_cast<std::uint64_t>(av.rows), place++);
    add(static_cast<std::uint64_t>(av.cols), place++);
    const auto cells = static_cast<std::size_t>(av.rows * av.cols);
    for (std::size_t k = 0; k < cells; ++k) {
      std::uint64_t bits = 0;
      // The bit pattern is taken, not the number: 0.0 and -0.0 count as different, while a NaN
      // with unchanged bits counts as the same, which comparing with == would not give.
      std::memcpy(&bits, av.x + k, sizeof bits);
      add(bits, place + 2 * k);
      // The mask is reduced to 0 or 1, so 1 and 255 mean the same. Each cell takes two places: the
      // first array's header fills places 0 to 5, its first value has place 6 and that value's
      // mask 7.
      add(av.given[k] != 0 ? 1 : 0, place + 2 * k + 1);
    }
    // Moves past both words of every cell, so the next array's places do not overlap these: after
    // 3 cells it starts 6 further on.
    place += 2 * cells;
  }
  return h;
}

LoadResult parseValues(const std::string& text, const std::string& name,
                       const std::vector<ArrayValues>& values) {
  ReadOptions o;
  // Only a pointer is handed over, so `values` must stay alive while the problem is parsed. With
  // no arrays the option keeps its default.
  if (!values.empty()) o.arrays = &values;
  LoadResult result = parseProblem(text, name, o);
  // The text was made from the caller's objects: its lines and columns mean nothing to the
  // caller, and a place is told by its pointer alone (a CSV table's lines stay).
  auto unplace = [&](Diagnostic& d) {
    // Both conditions are needed. Another file name means a CSV table, whose lines the caller can
    // look up, and without a pointer the line and column are the only place the message has.
    if (d.file == name && d.hasPointer) d.at = Position{};
  };
  for (Diagnostic& d : result.errors) unplace(d);
  for (Diagnostic& d : result.problem.notes) unplace(d);
  MoreNotes& more = result.problem.moreNotes;
  for (Diagnostic& d : more.whole) unplace(d);
  // Every packed note's place, its line and column left out as for the others, where any was
  // found.
  bool located = !more.positions.empty();
  // Packed notes hold no Diagnostic to edit, so this first finds out whether any has a place at
  // all: either positions are listed already, or a note of the kEntry kind knows its own.
  for (const PackedNote& n : more.packed) {
    located = located || (n.routine == PackedNote::kEntry && entryPosition(n).known());
  }
  // When no packed note has a place there is nothing to take out, and the cost of unpacking every
  // note is spared.
  if (located) {
    std::vector<Position> positions(more.packed.size());
    for (std::size_t k = 0; k < positions.size(); ++k) {
      // Each note is unpacked only to let unplace decide on it by file and pointer; the resulting
      // position is then kept under the same index k.
      Diagnostic place = moreNote(result.problem, k, false);
      unplace(place);
      positions[k] = place.at;
    }
    // Put in place only after the loop, because moreNote is still handed the whole problem while
    // the loop runs.
    more.positions = std::move(positions);
  }
  return result;
}

namespace {

// With `keep` false, only what the problem says of itself is kept, not its values: a problem
// made from arrays is read again from them when it runs.
std::shared_ptr<Loaded> parseText(const std::string& text, const std::string& name,
                                  const std::vector<ArrayArgument>& arrays, bool keep) {
  auto l = std::make_shared<Loaded>();
  // These point into the caller's arrays, which live until this function returns.
  const std::vector<ArrayValues> values = arrayValues(arrays);
  l->result = parseValues(text, name, values);
  if (!keep) {
    // What the arrays give is released: a run takes this problem while they are unchanged.
    if (l->result.ok) releaseArraySources(l->result.problem, values);
    // Taken from the same values that were just parsed, so a later run can tell by comparing
    // whether the arrays still hold them.
    l->arrays = fingerprintOf(values);
    // Set even when the problem has errors: a Loaded made with `keep` false is never presented as
    // one that holds its values.
    l->consumed = true;
  }
  return l;
}

// A problem read from a folder of its own, its pandas tables in a CSV layout written there as the
// CSV files they stand for: named `name` again, and a table's messages by the table itself, not
// by a file. `tables` maps each file's name in `folder` to (the pointer of the argument it was
// given as, place), place(line, column, field) naming that position of the file by the table's
// row and column labels: "row 2, column 'alpha'", "row 2" for column 0, "" on the header row.
void renameFolder(Loaded& l, const std::string& folder, const std::string& name,
                  const py::dict& tables) {
  // The frames' files are gone once read: they are no inputs an output could overwrite (and a
  // later file may take one's inode).
  auto& inputs = l.result.problem.inputs;
  // A prefix test from position 0. `folder` ends in '/', so "/x/a/" does not also match files
  // under "/x/ab/". The other inputs keep their order.
  inputs.erase(std::remove_if(inputs.begin(), inputs.end(),
                              [&](const OpenedInput& i) { return i.path.rfind(folder, 0) == 0; }),
               inputs.end());
  struct Table {
    std::string pointer;
    py::object place;
  };
  std::map<std::string, Table> byPath;
  for (const auto& [file, t] : tables) {
    const auto pair = t.cast<py::tuple>();
    // Keyed by the full path as the reader's messages show it. The two strings are joined as they
    // are, which is why `folder` has to end in '/'.
    byPath[folder + file.cast<std::string>()] = {pair[0].cast<std::string>(), pair[1]};
  }
  // Calls back into Python, so the GIL must be held; an exception raised there passes through to
  // the caller.
  auto placeOf = [](const Table& t, std::int64_t line, std::int64_t column, int field) {
    return t.place(line, column, field).cast<std::string>();
  };
  // A message that names another row of a table ("also at FOLDER/nrtl_pairs.csv:3"): that row.
  auto rows = [&](std::string& message) {
    for (const auto& [path, t] : byPath) {
      const std::string at = path + ":";
      for (std::size_t k = message.find(at); k != std::string::npos; k = message.find(at, k)) {
        std::size_t end = k + at.size();
        std::int64_t line = 0;
        // Reads the line number after the colon. The bound of 2^40 keeps 10 * line far from
        // overflowing 64 bits, however many digits follow. The cast is needed because isdigit is
        // undefined for negative char values.
        for (; end < message.size() && std::isdigit(static_cast<unsigned char>(message[end])) &&
               line < (std::int64_t{1} << 40);
             ++end) {
          line = 10 * line + (message[end] - '0');
        }
        const std::string row = placeOf(t, line, 0, -1);
        const std::string text = t.pointer + (row.empty() ? "" : ", " + row);
        message.replace(k, end - k, text);
        // The search goes on behind the inserted text, so a pointer or label that happened to
        // contain the path could not be replaced again without end.
        k += text.size();
      }
    }
  };
  Problem& p = l.result.problem;
  const std::string shown = p.file;
  auto rename = [&](Diagnostic& d) {
    rows(d.message);
    // Three cases: a table's file gives way to the problem's name and the argument's pointer, the
    // problem's own file to the new name, and another file in the folder only loses the folder
    // part. Files elsewhere keep their names.
    if (auto it = byPath.find(d.file); it != byPath.end()) {
      // Worked out before the position and field are cleared below, since it depends on them. "row
      // 2, column 'alpha'" then goes in front of the message, followed by a colon.
      const std::string where =
          d.at.known() ? placeOf(it->second, d.at.line, d.at.column, d.csvField) : "";
      d.file = name;
      d.hasPointer = true;
      d.pointer = it->second.pointer;
      d.at = Position{};
      d.csvField = -1;
      if (!where.empty()) d.message = where + ": " + d.message;
    } else if (d.file == shown) {
      d.file = name;
    } else if (d.file.rfind(folder, 0) == 0) {
      d.file.erase(0, folder.size());
    }
  };
  // Has to come before the loops: they rename the notes held as whole Diagnostics and do not look
  // at packed ones, which would keep the folder's paths.
  keepNotesWhole(p);
  for (Diagnostic& d : p.notes) rename(d);
  for (Diagnostic& d : p.moreNotes.whole) rename(d);
  for (Diagnostic& d : l.result.errors) rename(d);
  // The problem takes its new name last, after the messages have been compared with the old one in
  // `shown`.
  p.file = name;
}

// What `vorax check` prints for the problem, and its exit status: (status, out, err).
std::tuple<int, std::string, std::string> checkText(const Loaded& l, bool json) {
  // The report is written to string streams rather than to the process's own output, so Python
  // receives exactly the text and decides where it goes.
  std::ostringstream out;
  std::ostringstream err;
  const int status = static_cast<int>(
      reportCheck(l.result, l.path.empty() ? l.result.problem.file : l.path, json, out, err));
  return {status, out.str(), err.str()};
}

// ---- The model sections, for the keyword arguments ------------------------------------------

py::list sectionsOf() {
  py::list out;
  for (const SectionSchema& s : schemas()) {
    py::dict section;
    section["name"] = s.name;
    py::list routines;
    for (const RoutineSpec* r : s.routines) routines.append(std::string(r->name));
    section["routines"] = routines;
    py::list lists;
    for (const ListSchema& l : s.lists) {
      py::dict list;
      list["name"] = l.name;
      list["kind"] = l.kind == ListKind::Pairs        ? "pairs"
                     : l.kind == ListKind::Components ? "components"
                     : l.kind == ListKind::Groups     ? "groups"
                                                      : "map";
      py::list fields;
      if (l.kind == ListKind::Pairs) {
        // The first field's array stands for the whole pair list: its width gives the number of
        // values per pair, and valueName numbers them from 1. A pair list therefore needs at least
        // one field.
        const ArraySpec& a = *l.fields.front().array;
        for (int v = 1; v <= a.width; ++v) fields.append(valueName(a, v));
        list["one_dataset"] = a.layout == Layout::TauPair;
        list["csv_key"] = csvKey(l);
      } else {
        for (const Field& f : l.fields) {
          const Layout layout = f.array->layout;
          // Fields of any other layout are left out, so the package does not offer them as keyword
          // arguments.
          if (layout != Layout::Component && layout != Layout::ComponentOnce &&
              layout != Layout::Record) {
            continue;
          }
          // The number tells the two forms apart: 0 is a single value per component, and a record
          // of 5 values gives 5.
          fields.append(py::make_tuple(f.name, layout == Layout::Record ? f.array->width : 0));
        }
        // Outside maps, the first field of the schema decides for the whole list, even if the loop
        // above left it out. The test for an empty list must come before front().
        list["one_dataset"] =
            l.kind == ListKind::Map ||
            (!l.fields.empty() && l.fields.front().array->layout == Layout::ComponentOnce);
      }
      list["fields"] = fields;
      lists.append(list);
    }
    section["lists"] = lists;
    out.append(section);
  }
  return out;
}

}  // namespace

// Loaded is held by shared_ptr, as loadFile and parseText return it, so Python and C++ can share
// one object. The properties are read only and convert at each access; changing a returned list
// does not change the problem.
void bindProblem(py::module_& m) {
  py::class_<Loaded, std::shared_ptr<Loaded>>(
      m, "Loaded", "A problem read (load, parse): valid or not, with its errors and notes")
      .def_property_readonly(
          "ok", [](const Loaded& l) { return l.result.ok; },
          "Whether the problem is valid: read without an error.")
      .def_property_readonly(
          "consumed", [](const Loaded& l) { return l.consumed; },
          "Whether a run has taken the values read; the problem is read again before it runs "
          "again.")
      .def_property_readonly(
          "taken", [](const Loaded& l) { return l.taken; },
          "Whether run_arrays has taken the problem itself; it is read again to be looked at.")
      .def_property_readonly(
          "errors",
          [](const Loaded& l) {
            py::list out;
            for (const Diagnostic& d : l.result.errors) out.append(diagnostic(d));
            return out;
          },
          "Every error kept (at most 50), one dict each: file, pointer, line and column (None "
          "where not known), message, and text, the line `vorax check` prints.")
      .def_property_readonly(
          "error_lines", [](const Loaded& l) { return l.result.errorLines(); },
          "The lines `vorax check` prints for the errors: their texts, then \"... and N more\" "
          "when some are not shown.")
      .def_property_readonly(
          "errors_not_shown", [](const Loaded& l) { return l.result.errorsNotShown; },
          "How many errors were found past the 50 kept.")
      .def_property_readonly(
          "notes",
          [](const Loaded& l) {
            py::list out;
            // Goes through forEachNote and not over problem.notes alone, because further notes are
            // held in moreNotes, partly in packed form.
            forEachNote(l.result.problem, [&](const Diagnostic& d) { out.append(diagnostic(d)); });
            return out;
          },
          "Every note (where the library's rules may surprise), one dict each as in errors.")
      .def_property_readonly(
          "note_lines", [](const Loaded& l) { return noteLines(l.result.problem, true); },
          "Every note, each as `vorax check` prints it.")
      .def_property_readonly(
          "file", [](const Loaded& l) { return l.result.problem.file; },
          "How messages name the problem: its file, or the name it was given.")
      .def_property_readonly(
          "title", [](const Loaded& l) { return l.result.problem.title; }, "The problem's title.")
      .def_property_readonly(
          "datasets", [](const Loaded& l) { return l.result.problem.datasets; },
          "The number of data sets.")
      .def_property_readonly(
          "groups", [](const Loaded& l) { return l.result.problem.groups; },
          "The functional groups' names, in group order.")
      .def_property_readonly(
          "sections", [](const Loaded& l) { return l.result.problem.sections; },
          "The model sections the problem has.")
      .def_property_readonly(
          "components",
          [](const Loaded& l) {
            py::list out;
            for (const Component& c : l.result.problem.components) {
              out.append(py::make_tuple(c.id, c.formula));
            }
            return out;
          },
          "The components, in order: a list of (identifier, formula).")
      .def_property_readonly(
          "routines",
          [](const Loaded& l) {
            std::vector<std::string> out;
            for (const RoutineSpec* r : l.result.problem.routines) out.emplace_back(r->name);
            return out;
          },
          "The routines to run, by name, in order.");

  m.def("load", &loadFile,
        "Reads and validates the problem file `path` and the CSV tables it names, as `vorax check` "
        "does; max_bytes: the largest file read, in bytes (0: the command line's limit). Returns "
        "the Loaded, valid or not.",
        py::arg("path"), py::arg("max_bytes") = 0);
  m.def(
      "parse", &parseText,
      "Reads a problem from its JSON text, named `name` in messages, with the arrays handed over: "
      "(section, list, field, data set (0: every data set), values, mask of the values given "
      "(uint8)), of one or two dimensions. With keep false, the values the arrays give are not "
      "kept: run_arrays takes the problem while the arrays are unchanged, else reads it again "
      "from them. Returns the Loaded; "
      "refused (ValueError): values and mask of different shapes.",
      py::arg("text"), py::arg("name"), py::arg("arrays"), py::arg("keep") = true);
  // Works on the Loaded in place and returns nothing, so errors and notes fetched before the call
  // still carry the folder's names.
  m.def("rename_folder", &renameFolder,
        "For a problem read from a folder of its own (its pandas tables in a CSV layout written "
        "there as CSV files): names it `name` again in its messages, and a table's messages by "
        "the table: `tables` maps a file's name in `folder` (ending in '/') to (the pointer of "
        "its argument, place(line, column, field) naming a position by row and column labels).",
        py::arg("loaded"), py::arg("folder"), py::arg("name"), py::arg("tables"));
  m.def("check_text", &checkText,
        "What `vorax check` (with json, `vorax check --json`) says of the problem: (exit status, "
        "what it prints on standard output, what on standard error).",
        py::arg("loaded"), py::arg("json") = false);
  m.def("sections", &sectionsOf,
        "The model sections as the reader takes them: per section its name, routines and lists; "
        "per list its name, kind (\"pairs\", \"components\", \"groups\" or \"map\"), "
        "one_dataset and fields (a pair list's value names, with its csv_key; otherwise (field, "
        "record width, 0 for one value)).");
  m.def(
      "located_error",
      [](const std::string& file, const std::vector<std::string>& tokens,
         const std::string& message) {
        // Filled by position: the file, that a pointer is given, the pointer still empty, an
        // unknown position and the message. Line and column therefore come out as None.
        Diagnostic d{file, true, "", {}, message};
        // The tokens "a/b" and "0" give "/a~1b/0", the slash inside a token being escaped so that
        // it does not read as a separator. No tokens leave the pointer empty, which means the
        // whole document.
        for (const std::string& t : tokens) d.pointer += "/" + pointerToken(t);
        return diagnostic(d);
      },
      "An error the package finds in the objects a problem is made from before the reader takes "
      "them, as the reader's errors are: named `file`, at the JSON pointer of the tokens "
      "`tokens` (escaped), saying `message`; one dict as Loaded.errors has them.",
      py::arg("file"), py::arg("tokens"), py::arg("message"));
  m.def("known_routines", &knownRoutines,
        "The routines' names, as the messages that refuse an unknown one list them.");
}

}  // namespace vorax::python
