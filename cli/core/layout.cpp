/*
 * Converts between a 1-based cell number of a host array and the value it holds, and counts the
 * cells. The array's layout picks the formula in each direction, so the cases of countOf,
 * elementOf and locate must change together. Numbering runs fastest over the value, group or
 * entry, then over the components, and slowest over the data sets.
 */
#include "core/layout.hpp"

#include "vorax/refhost.hpp"

namespace vorax::cli {

namespace {
constexpr Index kElementEntries = 10;
}

bool perDataSet(Layout layout) {
  return layout != Layout::TauPair && layout != Layout::ComponentOnce;
}

namespace {

// The cell count in `T`: Index for the host, a real for sizes that could exceed it.
template <class T>
T countOf(const ArraySpec& a, const Dims& d) {
  // Each factor is converted before multiplying, so with T = double the whole product is formed in
  // reals and cannot wrap as an integer one could.
  const T V = static_cast<T>(a.width);
  const T n = static_cast<T>(d.n);
  const T nset = static_cast<T>(d.nset);
  const T groups = static_cast<T>(d.groups);
  switch (a.layout) {
    case Layout::Pair:
      return V * n * n * nset;
    case Layout::TauPair:
      return V * n * n;
    case Layout::Component:
      return n * nset;
    case Layout::ComponentOnce:
      return n;
    case Layout::Record:
      return V * n * nset;
    case Layout::Group:
      return groups * nset;
    case Layout::ComponentGroup:
      return groups * n * nset;
    case Layout::ElementList:
      return static_cast<T>(kElementEntries) * n * nset;
  }
  return 0;
}

}  // namespace

Index cellCount(const ArraySpec& a, const Dims& d) { return countOf<Index>(a, d); }

double cellCountReal(const ArraySpec& a, const Dims& d) { return countOf<double>(a, d); }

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
      // Groups vary fastest within a component: with 4 groups, p = 5 and k = 3 give 4 * 4 + 3 =
      // 19.
      return (p - 1) * d.groups + at.k;
    case Layout::ElementList:
      return (p - 1) * kElementEntries + at.e;
  }
  return 0;
}

CellAddress locate(const ArraySpec& a, const Dims& d, Index element) {
  CellAddress at;
  const Index k0 = element - 1;
  // An extent of zero is replaced by 1 so that the divisions below stay defined.
  const Index n = d.n > 0 ? d.n : 1;
  const Index V = a.width;
  auto component = [&](Index p0) {  // p0 = p - 1
    at.s = p0 / n + 1;
    at.i = p0 % n + 1;
  };
  switch (a.layout) {
    case Layout::Pair:
    case Layout::TauPair: {
      // With V = 2 and n = 3, element 24 has k0 = 23: v = 2, pair = 11, then i = 3, j = 1 and, for
      // Pair, s = 2.
      at.v = k0 % V + 1;
      const Index pair = k0 / V;
      at.i = pair % n + 1;
      // The remainder drops the whole n * n grids of earlier data sets.
      at.j = (pair / n) % n + 1;
      at.s = a.layout == Layout::Pair ? pair / (n * n) + 1 : 1;
      break;
    }
    case Layout::Component:
      component(k0);
      break;
    case Layout::ComponentOnce:
      // No data set can be recovered here, so s keeps its default of 1.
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
      component(k0 / kElementEntries);
      break;
  }
  return at;
}

}  // namespace vorax::cli
