/* A stand-in for a faulty libvorax.so, for the tests of vorax's change detection: its NRTL
 * set-up writes a host control cell it must never write, and its Wilson set-up writes the
 * coefficient order of the diagonal pair (1, 1), a cell of its own array that the Wilson set-up
 * leaves alone; where the UNIQUAC set-up's arrays are placed too, it also writes the first cell
 * of their coefficient order, an array it does not use. Its UNIQUAC set-up does nothing. */
#include <stdint.h>
#include <string.h>

extern int64_t HOST_WORK[];
extern int64_t HOST_PLOC[];
extern int64_t HOST_ICON[];

void VORAX_GM15(const int64_t* nset) {
  (void)nset;
  HOST_ICON[10] = 99; /* the diagnostic level */
}

void VORAX_GM03I(const int64_t* nset) {
  const double order = 1;
  (void)nset;
  /* Element 1 of the array of slot 664 follows the cell that HOST_PLOC(664) names. */
  memcpy(&HOST_WORK[HOST_PLOC[663]], &order, sizeof order);
  /* Slot 667 is 0 unless placed (after the arrays of slot 664, so never at cell 1). */
  if (HOST_PLOC[666] != 0) HOST_WORK[HOST_PLOC[666]] = 2;
}

void VORAX_GM07(const int64_t* nset) { (void)nset; }
