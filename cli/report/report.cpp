// The lines the views share: a real as text, the closing line of the summary and the reason
// --strict gives for its exit status.
#include "report/report.hpp"

#include "core/numbers.hpp"
#include "report/wording.hpp"

namespace vorax::cli {

std::string displayNumber(double x, const Display& display) {
  return displayReal(x, display.digits, display.marker);
}

// Adds up the counts already stored in each report, so it reads no table and no run. With no
// reports every total is zero and the line ends in "no unexpected changes".
std::string closingLine(const std::vector<RoutineReport>& reports) {
  std::size_t printed = 0;
  std::size_t unexpected = 0;
  std::size_t changed = 0;
  for (const RoutineReport& r : reports) {
    printed += r.printed;
    unexpected += r.unexpected;
    changed += r.changed;
  }
  return "run: " + plural(reports.size(), "routine") + ", " + plural(printed, "warning") +
         " printed, " + plural(changed, "cell") + " changed, " +
         (unexpected == 0 ? std::string("no unexpected changes")
                          : plural(unexpected, "unexpected change"));
}

// Reads each routine's name through `run`, so the runs must outlive their reports here. One pass
// fills both lists, and a routine with both kinds of finding is named in each.
std::string strictReason(const std::vector<RoutineReport>& reports) {
  std::vector<std::string> warned;
  std::vector<std::string> strayed;
  std::size_t printed = 0;
  std::size_t unexpected = 0;
  for (const RoutineReport& r : reports) {
    const std::string name(r.run->routine->name);
    if (r.printed > 0) warned.push_back(name + " " + count(r.printed));
    if (r.unexpected > 0) strayed.push_back(name + " " + count(r.unexpected));
    printed += r.printed;
    unexpected += r.unexpected;
  }
  std::string s;
  // A total above zero means at least one routine was listed, so the brackets are not left empty.
  if (printed > 0) s += plural(printed, "warning") + " printed (" + joinedWithAnd(warned) + ")";
  if (unexpected > 0) {
    // The "; " goes in only after a warnings part.
    s += (s.empty() ? "" : "; ") + plural(unexpected, "change") +
         " outside what the routine writes (" + joinedWithAnd(strayed) + ")";
  }
  // The prefix must not be put on an empty text, which means there is no reason to fail.
  return s.empty() ? s : "vorax: --strict: exit status 1: " + s;
}

}  // namespace vorax::cli
