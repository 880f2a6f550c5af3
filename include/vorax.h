/*
 * vorax: set-up routines for liquid-phase activity-coefficient models.
 *
 * This header is the whole binary interface between libvorax.so and the host property
 * system that loads it:
 *
 *   - the thirteen routines the library exports, entered by the host with every argument
 *     by reference, Fortran style;
 *   - the data areas the host defines and the library reads and writes;
 *   - the services the host defines and the library calls.
 *
 * Every name has C linkage and is spelled exactly as the host registers it. Cells and slots
 * are numbered from 1 in the routines' documentation: cell k is element k - 1 of the C array.
 * A parameter array of slot p starts just after cell HOST_PLOC[p - 1] of HOST_WORK, so a host
 * may place it anywhere by choosing that offset (in 8-byte cells) from HOST_WORK:
 * vorax_slot_value gives the offset of an array, vorax_element_address the address of one of
 * its elements.
 *
 * vorax_layout.h, included here, names every routine's arrays: slot, cells per entry, shape.
 *
 * Platform: x86-64 Linux, LP64, little-endian.
 */
#ifndef VORAX_H
#define VORAX_H

#include <stdint.h>

#include "vorax_layout.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VORAX_BUILDING_LIBRARY) && defined(__GNUC__)
#define VORAX_API __attribute__((visibility("default")))
#else
#define VORAX_API
#endif

/* ---- Routines exported by libvorax.so ----------------------------------------------------
 * Each takes the number of parameter data sets, an 8-byte integer, by reference; it is read,
 * never written. VORAX_AGTAUIJ takes a component count and the tau array instead. */

VORAX_API void VORAX_GM02(const int64_t* nset);   /* pair product matrix (GMSHXL model)  */
VORAX_API void VORAX_GM03I(const int64_t* nset);  /* Wilson                               */
VORAX_API void VORAX_GM041(const int64_t* nset);  /* Van Laar                             */
VORAX_API void VORAX_GM07(const int64_t* nset);   /* UNIQUAC                              */
VORAX_API void VORAX_GM11PS(const int64_t* nset); /* group sizes, alkyl-chain correction  */
VORAX_API void VORAX_GM11VT(const int64_t* nset); /* group sizes, alkyl-chain correction  */
VORAX_API void VORAX_GM13G(const int64_t* nset);  /* group sizes, volume exponent 0.75    */
VORAX_API void VORAX_GM13L(const int64_t* nset);  /* group sizes, volume exponent 2/3     */
VORAX_API void VORAX_GM15(const int64_t* nset);   /* NRTL                                 */
VORAX_API void VORAX_GM20I(const int64_t* nset);  /* ten-value pair vector completion     */
VORAX_API void VORAX_GM23I(const int64_t* nset);  /* GMWIPB working copy                  */
VORAX_API void VORAX_CSMOSI(const int64_t* nset); /* combined component record            */
VORAX_API void VORAX_AGTAUIJ(const int64_t* n, double* tau); /* water pair defaults, trace */

/* ---- Data areas defined by the host -------------------------------------------------------
 * Arrays of unknown bound. A real cell of HOST_WORK holds the bit pattern of a double; a text
 * cell holds characters from its first byte. */

extern int64_t HOST_WORK[];   /* the shared work array of 8-byte cells                        */
extern int64_t HOST_PLOC[];   /* parameter-array slots (up to 1567): cell before each array   */
extern int64_t HOST_CLOC[];   /* slot 1 component formulas, slot 2 component identifiers      */
extern int64_t HOST_NCOMP[];  /* cell 1 components, cell 13 functional groups                 */
extern double HOST_RCON[];    /* cell 1 missing-value marker, cell 2 symmetry tolerance       */
extern int64_t HOST_ICON[];   /* cells 8, 11 (diagnostic level) and 30 (suppression switch)   */
extern char HOST_MSGBUF[];    /* 10 records of 80 characters, no terminators                  */
extern int64_t HOST_MSGCTL[]; /* first byte of cell 16: quote character; cell 20              */
extern int64_t HOST_PRIV[];   /* trace unit: the int32_t at byte offset 64                    */

/* ---- Reaching a placed array ---------------------------------------------------------------
 * A slot holds an offset in 8-byte cells from HOST_WORK, and the array may lie anywhere in the
 * address space, inside HOST_WORK or far from it. Indexing HOST_WORK (HOST_WORK + slot + k - 1)
 * is then undefined behaviour in C and C++ for an array outside it, so these form addresses in
 * integer arithmetic on HOST_WORK's address, as the library itself does. */

/* The address of element k (from 1) of the array whose HOST_PLOC or HOST_CLOC slot holds
 * slot_value: cell slot_value + k of HOST_WORK, wherever that lies. Read and write a real there
 * with memcpy. */
static inline void* vorax_element_address(int64_t slot_value, int64_t k) {
  return (void*)((uintptr_t)HOST_WORK +
                 ((uintptr_t)slot_value + (uintptr_t)k - 1u) * (uintptr_t)VORAX_CELL_BYTES);
}

/* The value a slot takes for an array whose element 1 is at first_element, which must lie a
 * whole number of cells (a multiple of 8 bytes) from HOST_WORK: the offset of the cell just
 * before it, counted in cells, negative or beyond HOST_WORK's extent as the case may be. */
static inline int64_t vorax_slot_value(const void* first_element) {
  return (int64_t)((uintptr_t)first_element - (uintptr_t)HOST_WORK) / VORAX_CELL_BYTES;
}

/* ---- Services defined by the host ---------------------------------------------------------
 * Every argument by reference. Names are 16 characters, blank-filled, with no terminator and
 * no hidden length argument. */

/* The message gate: 0 = do not issue, otherwise compose and issue. */
int64_t HOST_MSGCHECK(const char name[16], const int64_t* msg_class, const int64_t* msg_number,
                      const int64_t* level, const int64_t* setting, const int64_t* p6,
                      const int64_t* p7, const int64_t* p8);
/* Issue records 1 to *records of HOST_MSGBUF. */
void HOST_MSGPRINT(const int64_t* records);
/* Option services of the NRTL set-up. */
void HOST_OPTGET(void* option_area /* 48 bytes */, void* aux_area /* 16 bytes */,
                 int64_t* cloc /* HOST_CLOC itself */);
void HOST_OPTUSE(void* option_area, int64_t* flag_word);
/* Parameter fetch of the pair product matrix set-up. */
void HOST_PARFETCH(int64_t* dataset_cell, const char name[16], int64_t* ctl1, int64_t* ctl2,
                   int64_t* result_block /* 10 cells */, int64_t* ctl3, const int64_t* one,
                   int64_t* ctl4);
/* Write one record of *length characters (no terminator) to output unit *unit. */
void HOST_UNITWRITE(const int32_t* unit, const char* text, const int64_t* length);

#ifdef __cplusplus
}
#endif

#endif /* VORAX_H */
