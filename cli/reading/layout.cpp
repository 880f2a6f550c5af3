/*
 * Converts between a cell's address (value, component, pair, data set, group or element entry) and
 * its 1-based number in a flat array, and counts the cells such an array needs. The three switches
 * describe the same orderings, so a change to one layout has to be made in all of them. For an
 * address within the dimensions, locate() undoes elementOf().
 */
#include "reading/layout.hpp"

#include "vorax/refhost.hpp"

namespace vorax::cli {

namespace {
constexpr Index kElementEntries = 10;
}

bool perDataSet(Layout layout) {
  return layout != Layout::TauPair && layout != Layout::ComponentOnce;
}

// Width counts only for pair and record layouts: a Pair array of width 2 with 3 components and 2
// data sets takes 2 * 3 * 3 * 2 = 36 cells.
Index cellCount(const ArraySpec& a, const Dims& d) {
  const Index V = a.width;
  switch (a.layout) {
    case Layout::Pair:
      return V * d.n * d.n * d.nset;
    case Layout::TauPair:
      return V * d.n * d.n;
    case Layout::Component:
      return d.n * d.nset;
    case Layout::ComponentOnce:
      return d.n;
    case Layout::Record:
      return V * d.n * d.nset;
    case Layout::Group:
      return d.groups * d.nset;
    case Layout::ComponentGroup:
      return d.groups * d.n * d.nset;
    case Layout::ElementList:
      return kElementEntries * d.n * d.nset;
  }
  return 0;
}

Index elementOf(const ArraySpec& a, const Dims& d, const CellAddress& at) {
  const Index V = a.width;
  const Index p = refhost::componentElement(1, d.n, 1, at.i, at.s);  // component i of data set s
  switch (a.layout) {
    case Layout::Pair:
      return refhost::pairElement(V, d.n, at.v, at.i, at.j, at.s);
    case Layout::TauPair:
      return refhost::pairElement(V, d.n, at.v, at.i, at.j, 1);
    case Layout::Component:
      return p;
    case Layout::ComponentOnce:
      return at.i;
    case Layout::Record:
      return refhost::componentElement(V, d.n, at.v, at.i, at.s);
    case Layout::Group:
      return (at.s - 1) * d.groups + at.k;
    case Layout::ComponentGroup:
      return (p - 1) * d.groups + at.k;
    case Layout::ElementList:
      return (p - 1) * kElementEntries + at.e;
  }
  return 0;
}

CellAddress locate(const ArraySpec& a, const Dims& d, Index element) {
  CellAddress at;
  const Index k0 = element - 1;
  // Keeps the divisions below defined when there are no components.
  const Index n = d.n > 0 ? d.n : 1;
  const Index V = a.width;
  auto component = [&](Index p0) {  // p0 = p - 1
    at.s = p0 / n + 1;
    at.i = p0 % n + 1;
  };
  switch (a.layout) {
    case Layout::Pair:
    case Layout::TauPair: {
      // The value runs fastest, then i, j and s. With width 2 and 3 components, element 24 gives
      // k0 = 23, v = 2, pair = 11, then i = 3, j = 1, s = 2.
      at.v = k0 % V + 1;
      const Index pair = k0 / V;
      at.i = pair % n + 1;
      at.j = (pair / n) % n + 1;
      at.s = a.layout == Layout::Pair ? pair / (n * n) + 1 : 1;
      break;
    }
    case Layout::Component:
      component(k0);
      break;
    case Layout::ComponentOnce:
      at.i = element;
      break;
    case Layout::Record:
      at.v = k0 % V + 1;
      component(k0 / V);
      break;
    case Layout::Group: {
      const Index groups = d.groups > 0 ? d.groups : 1;
      at.k = k0 % groups + 1;
      at.s = k0 / groups + 1;
      break;
    }
    case Layout::ComponentGroup: {
      const Index groups = d.groups > 0 ? d.groups : 1;
      at.k = k0 % groups + 1;
      component(k0 / groups);
      break;
    }
    case Layout::ElementList:
      at.e = k0 % kElementEntries + 1;
      // Element 25 has k0 = 24: entry 5 of the component block with p0 = 2.
      component(k0 / kElementEntries);
      break;
  }
  return at;
}

}  // namespace vorax::cli
