/*
 * vorax: the host layout every routine works on, as named constants.
 *
 * For every array a routine reads or writes, three constants, named
 *
 *   VORAX_<routine>_<array>_SLOT    the HOST_PLOC slot (HOST_CLOC slot for component data)
 *   VORAX_<routine>_<array>_CELLS   cells per entry: values per pair vector, record length
 *   VORAX_<routine>_<array>_SHAPE   what an entry is: one of the VORAX_SHAPE_ values below
 *
 * where <routine> is the exported name without its VORAX_ prefix. A host places each array
 * from these names (vorax_array_cells gives its size) and points the slot at it; the library
 * addresses the array exactly as its shape says. The tau array of VORAX_AGTAUIJ is passed by
 * reference, so it has CELLS and SHAPE and no SLOT.
 *
 * Cells, slots and indices are numbered from 1. With n components, NG functional groups and
 * data set s, entry value c (1 to CELLS) is element
 *
 *   VORAX_SHAPE_COMPONENT        c + CELLS ((s - 1) n + i - 1)              component i
 *   VORAX_SHAPE_COMPONENT_ONCE   c + CELLS (i - 1)          component i, shared by all data sets
 *   VORAX_SHAPE_ORDERED_PAIR     c + CELLS ((i - 1) + n (j - 1) + n^2 (s - 1))   pair (i, j)
 *   VORAX_SHAPE_GROUP            c + CELLS ((s - 1) NG + k - 1)                 group k
 *   VORAX_SHAPE_COMPONENT_GROUP  c + CELLS (((s - 1) n + i - 1) NG + k - 1)  group k of comp. i
 *
 * of the array: the first component (then the group) runs fastest, the data set slowest. An
 * ordered pair's CELLS values are its pair vector; the pairs of one data set form an n x n block.
 *
 * C99 and C++, no definition with external linkage: including it adds no symbol to a program.
 */
#ifndef VORAX_LAYOUT_H
#define VORAX_LAYOUT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Shapes ---------------------------------------------------------------------------------- */

#define VORAX_SHAPE_COMPONENT 1       /* one entry per component and data set          */
#define VORAX_SHAPE_COMPONENT_ONCE 2  /* one entry per component, shared by data sets  */
#define VORAX_SHAPE_ORDERED_PAIR 3    /* one entry per ordered pair and data set       */
#define VORAX_SHAPE_GROUP 4           /* one entry per functional group and data set   */
#define VORAX_SHAPE_COMPONENT_GROUP 5 /* one entry per group, component and data set   */

/* ---- The fixed areas ------------------------------------------------------------------------- */

#define VORAX_CELL_BYTES 8           /* every cell of HOST_WORK and of the parameter arrays   */
#define VORAX_TEXT_CELL_CHARACTERS 4 /* a text cell: 4 characters from its first byte, then   */
                                     /* blanks to 8 bytes                                     */
#define VORAX_NAME_LENGTH 16         /* routine and parameter names passed to the services    */
#define VORAX_PLOC_SLOTS 1567        /* HOST_PLOC slots 1 to 1567                             */
#define VORAX_CLOC_SLOTS 2           /* HOST_CLOC slots 1 and 2                               */

#define VORAX_NCOMP_COMPONENTS_CELL 1  /* HOST_NCOMP: n                                        */
#define VORAX_NCOMP_GROUPS_CELL 13     /* HOST_NCOMP: NG                                       */
#define VORAX_RCON_MARKER_CELL 1       /* HOST_RCON: the missing-value marker                  */
#define VORAX_RCON_TOLERANCE_CELL 2    /* HOST_RCON: the symmetry tolerance                    */
#define VORAX_ICON_SETTING_CELL 8      /* HOST_ICON: the host setting passed to the gate       */
#define VORAX_ICON_LEVEL_CELL 11       /* HOST_ICON: the diagnostic level                      */
#define VORAX_ICON_SUPPRESSION_CELL 30 /* HOST_ICON: 100 suppresses the pre-tested warnings    */
#define VORAX_ICON_SUPPRESSED 100      /*   the value of that cell that suppresses them        */
#define VORAX_MSGBUF_RECORDS 10        /* HOST_MSGBUF: records of                              */
#define VORAX_MSGBUF_RECORD_LENGTH 80  /*   80 characters, no terminators                      */
#define VORAX_MSGCTL_QUOTE_CELL 16     /* HOST_MSGCTL: its first byte is the quote character   */
#define VORAX_MSGCTL_GATE_CELL 20      /* HOST_MSGCTL: passed to the gate by VORAX_GM03I       */
#define VORAX_PRIV_TRACE_UNIT_BYTE 64  /* HOST_PRIV: byte offset of the int32_t trace unit     */

#define VORAX_OPTION_AREA_BYTES 48     /* HOST_OPTGET / HOST_OPTUSE option area                   */
#define VORAX_AUX_AREA_BYTES 16        /* HOST_OPTGET auxiliary area                              */
#define VORAX_PARFETCH_RESULT_CELLS 10 /* HOST_PARFETCH result block                           */

/* ---- Component data (HOST_CLOC) -------------------------------------------------------------- */

/* Formulas: three text cells per component (12 characters). */
#define VORAX_CLOC_FORMULAS_SLOT 1
#define VORAX_CLOC_FORMULAS_CELLS 3
#define VORAX_CLOC_FORMULAS_SHAPE VORAX_SHAPE_COMPONENT_ONCE
/* Identifiers: two text cells per component (8 characters). */
#define VORAX_CLOC_IDENTIFIERS_SLOT 2
#define VORAX_CLOC_IDENTIFIERS_CELLS 2
#define VORAX_CLOC_IDENTIFIERS_SHAPE VORAX_SHAPE_COMPONENT_ONCE

/* ---- VORAX_GM02: pair product matrix (GMSHXL model) ----------------------------------------- */

#define VORAX_GM02_FIRST_FACTOR_SLOT 211 /* A(s, i), filled where missing */
#define VORAX_GM02_FIRST_FACTOR_CELLS 1
#define VORAX_GM02_FIRST_FACTOR_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM02_SECOND_FACTOR_SLOT 51 /* B(s, i) */
#define VORAX_GM02_SECOND_FACTOR_CELLS 1
#define VORAX_GM02_SECOND_FACTOR_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM02_ALTERNATIVE_FACTOR_SLOT 710 /* C(s, i) */
#define VORAX_GM02_ALTERNATIVE_FACTOR_CELLS 1
#define VORAX_GM02_ALTERNATIVE_FACTOR_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM02_FILL_MULTIPLIER_SLOT 452 /* Y(s, i) */
#define VORAX_GM02_FILL_MULTIPLIER_CELLS 1
#define VORAX_GM02_FILL_MULTIPLIER_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM02_FILL_DIVISOR_SLOT 416 /* X(i) */
#define VORAX_GM02_FILL_DIVISOR_CELLS 1
#define VORAX_GM02_FILL_DIVISOR_SHAPE VORAX_SHAPE_COMPONENT_ONCE
#define VORAX_GM02_GMSHXL_SLOT 212 /* K(i, j) */
#define VORAX_GM02_GMSHXL_CELLS 1
#define VORAX_GM02_GMSHXL_SHAPE VORAX_SHAPE_ORDERED_PAIR
#define VORAX_GM02_RECORD_SLOT 819 /* component record R(s, i) */
#define VORAX_GM02_RECORD_CELLS 4
#define VORAX_GM02_RECORD_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM02_MATRIX_SLOT 209 /* pair product matrix M(i, j) */
#define VORAX_GM02_MATRIX_CELLS 1
#define VORAX_GM02_MATRIX_SHAPE VORAX_SHAPE_ORDERED_PAIR

/* ---- VORAX_GM03I: Wilson --------------------------------------------------------------------- */

#define VORAX_GM03I_PARAMETERS_SLOT 480 /* a, b, c, d, Tl, Tu, e */
#define VORAX_GM03I_PARAMETERS_CELLS 7
#define VORAX_GM03I_PARAMETERS_SHAPE VORAX_SHAPE_ORDERED_PAIR
#define VORAX_GM03I_ORDERS_SLOT 664 /* coefficient order of every pair */
#define VORAX_GM03I_ORDERS_CELLS 1
#define VORAX_GM03I_ORDERS_SHAPE VORAX_SHAPE_ORDERED_PAIR
#define VORAX_GM03I_FLAGS_SLOT 765 /* no-interaction flag */
#define VORAX_GM03I_FLAGS_CELLS 1
#define VORAX_GM03I_FLAGS_SHAPE VORAX_SHAPE_COMPONENT

/* ---- VORAX_GM041: Van Laar ------------------------------------------------------------------- */

#define VORAX_GM041_PARAMETERS_SLOT 483
#define VORAX_GM041_PARAMETERS_CELLS 6
#define VORAX_GM041_PARAMETERS_SHAPE VORAX_SHAPE_ORDERED_PAIR

/* ---- VORAX_GM07: UNIQUAC --------------------------------------------------------------------- */

#define VORAX_GM07_VOLUME_SLOT 232 /* r */
#define VORAX_GM07_VOLUME_CELLS 1
#define VORAX_GM07_VOLUME_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM07_SURFACE_SLOT 230 /* q */
#define VORAX_GM07_SURFACE_CELLS 1
#define VORAX_GM07_SURFACE_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM07_INTERACTION_SURFACE_SLOT 231 /* q' */
#define VORAX_GM07_INTERACTION_SURFACE_CELLS 1
#define VORAX_GM07_INTERACTION_SURFACE_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM07_L_SLOT 229 /* l */
#define VORAX_GM07_L_CELLS 1
#define VORAX_GM07_L_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM07_CONSTANT_SLOT 227 /* the UNIQUAC component constant */
#define VORAX_GM07_CONSTANT_CELLS 1
#define VORAX_GM07_CONSTANT_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM07_PARAMETERS_SLOT 482 /* a, b, c, d at values 1 to 4, e at 7 */
#define VORAX_GM07_PARAMETERS_CELLS 7
#define VORAX_GM07_PARAMETERS_SHAPE VORAX_SHAPE_ORDERED_PAIR
#define VORAX_GM07_ORDERS_SLOT 667 /* coefficient order of every pair */
#define VORAX_GM07_ORDERS_CELLS 1
#define VORAX_GM07_ORDERS_SHAPE VORAX_SHAPE_ORDERED_PAIR
#define VORAX_GM07_FLAGS_SLOT 766 /* no-interaction flag */
#define VORAX_GM07_FLAGS_CELLS 1
#define VORAX_GM07_FLAGS_SHAPE VORAX_SHAPE_COMPONENT

/* ---- VORAX_GM11PS: group sizes with alkyl-chain correction ----------------------------------- */

#define VORAX_GM11PS_GROUP_SURFACE_SLOT 528 /* Q */
#define VORAX_GM11PS_GROUP_SURFACE_CELLS 1
#define VORAX_GM11PS_GROUP_SURFACE_SHAPE VORAX_SHAPE_GROUP
#define VORAX_GM11PS_SURFACE_SLOT 529 /* q */
#define VORAX_GM11PS_SURFACE_CELLS 1
#define VORAX_GM11PS_SURFACE_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM11PS_GROUP_VOLUME_SLOT 530 /* R */
#define VORAX_GM11PS_GROUP_VOLUME_CELLS 1
#define VORAX_GM11PS_GROUP_VOLUME_SHAPE VORAX_SHAPE_GROUP
#define VORAX_GM11PS_VOLUME_SLOT 531 /* r */
#define VORAX_GM11PS_VOLUME_CELLS 1
#define VORAX_GM11PS_VOLUME_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM11PS_TOTAL_COUNT_SLOT 532 /* T */
#define VORAX_GM11PS_TOTAL_COUNT_CELLS 1
#define VORAX_GM11PS_TOTAL_COUNT_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM11PS_FRACTIONS_SLOT 533 /* X */
#define VORAX_GM11PS_FRACTIONS_CELLS 1
#define VORAX_GM11PS_FRACTIONS_SHAPE VORAX_SHAPE_COMPONENT_GROUP
#define VORAX_GM11PS_COUNTS_SLOT 534 /* N */
#define VORAX_GM11PS_COUNTS_CELLS 1
#define VORAX_GM11PS_COUNTS_SHAPE VORAX_SHAPE_COMPONENT_GROUP
#define VORAX_GM11PS_CONSTANT_SLOT 535 /* K */
#define VORAX_GM11PS_CONSTANT_CELLS 1
#define VORAX_GM11PS_CONSTANT_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM11PS_L_SLOT 536 /* l */
#define VORAX_GM11PS_L_CELLS 1
#define VORAX_GM11PS_L_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM11PS_ATOMIC_NUMBERS_SLOT 3 /* element list: atomic numbers */
#define VORAX_GM11PS_ATOMIC_NUMBERS_CELLS 10
#define VORAX_GM11PS_ATOMIC_NUMBERS_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM11PS_ATOM_COUNTS_SLOT 308 /* element list: atom counts */
#define VORAX_GM11PS_ATOM_COUNTS_CELLS 10
#define VORAX_GM11PS_ATOM_COUNTS_SHAPE VORAX_SHAPE_COMPONENT

/* ---- VORAX_GM11VT: group sizes with alkyl-chain correction, second set of arrays ------------- */

#define VORAX_GM11VT_GROUP_SURFACE_SLOT 1559 /* Q */
#define VORAX_GM11VT_GROUP_SURFACE_CELLS 1
#define VORAX_GM11VT_GROUP_SURFACE_SHAPE VORAX_SHAPE_GROUP
#define VORAX_GM11VT_SURFACE_SLOT 1560 /* q */
#define VORAX_GM11VT_SURFACE_CELLS 1
#define VORAX_GM11VT_SURFACE_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM11VT_GROUP_VOLUME_SLOT 1561 /* R */
#define VORAX_GM11VT_GROUP_VOLUME_CELLS 1
#define VORAX_GM11VT_GROUP_VOLUME_SHAPE VORAX_SHAPE_GROUP
#define VORAX_GM11VT_VOLUME_SLOT 1562 /* r */
#define VORAX_GM11VT_VOLUME_CELLS 1
#define VORAX_GM11VT_VOLUME_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM11VT_TOTAL_COUNT_SLOT 1563 /* T */
#define VORAX_GM11VT_TOTAL_COUNT_CELLS 1
#define VORAX_GM11VT_TOTAL_COUNT_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM11VT_FRACTIONS_SLOT 1564 /* X */
#define VORAX_GM11VT_FRACTIONS_CELLS 1
#define VORAX_GM11VT_FRACTIONS_SHAPE VORAX_SHAPE_COMPONENT_GROUP
#define VORAX_GM11VT_COUNTS_SLOT 1565 /* N */
#define VORAX_GM11VT_COUNTS_CELLS 1
#define VORAX_GM11VT_COUNTS_SHAPE VORAX_SHAPE_COMPONENT_GROUP
#define VORAX_GM11VT_CONSTANT_SLOT 1566 /* K */
#define VORAX_GM11VT_CONSTANT_CELLS 1
#define VORAX_GM11VT_CONSTANT_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM11VT_L_SLOT 1567 /* l */
#define VORAX_GM11VT_L_CELLS 1
#define VORAX_GM11VT_L_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM11VT_ATOMIC_NUMBERS_SLOT 3 /* the same element lists as VORAX_GM11PS */
#define VORAX_GM11VT_ATOMIC_NUMBERS_CELLS 10
#define VORAX_GM11VT_ATOMIC_NUMBERS_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM11VT_ATOM_COUNTS_SLOT 308
#define VORAX_GM11VT_ATOM_COUNTS_CELLS 10
#define VORAX_GM11VT_ATOM_COUNTS_SHAPE VORAX_SHAPE_COMPONENT

/* ---- VORAX_GM13G: group sizes with volume exponent 0.75 -------------------------------------- */

#define VORAX_GM13G_GROUP_VOLUME_SLOT 495 /* R */
#define VORAX_GM13G_GROUP_VOLUME_CELLS 1
#define VORAX_GM13G_GROUP_VOLUME_SHAPE VORAX_SHAPE_GROUP
#define VORAX_GM13G_GROUP_SURFACE_SLOT 496 /* Q */
#define VORAX_GM13G_GROUP_SURFACE_CELLS 1
#define VORAX_GM13G_GROUP_SURFACE_SHAPE VORAX_SHAPE_GROUP
#define VORAX_GM13G_VOLUME_SLOT 497 /* r */
#define VORAX_GM13G_VOLUME_CELLS 1
#define VORAX_GM13G_VOLUME_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM13G_VOLUME_POWER_SLOT 498 /* r^0.75 */
#define VORAX_GM13G_VOLUME_POWER_CELLS 1
#define VORAX_GM13G_VOLUME_POWER_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM13G_SURFACE_SLOT 499 /* q */
#define VORAX_GM13G_SURFACE_CELLS 1
#define VORAX_GM13G_SURFACE_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM13G_FRACTIONS_SLOT 500 /* X */
#define VORAX_GM13G_FRACTIONS_CELLS 1
#define VORAX_GM13G_FRACTIONS_SHAPE VORAX_SHAPE_COMPONENT_GROUP
#define VORAX_GM13G_TOTAL_COUNT_SLOT 501 /* T */
#define VORAX_GM13G_TOTAL_COUNT_CELLS 1
#define VORAX_GM13G_TOTAL_COUNT_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM13G_COUNTS_SLOT 502 /* N */
#define VORAX_GM13G_COUNTS_CELLS 1
#define VORAX_GM13G_COUNTS_SHAPE VORAX_SHAPE_COMPONENT_GROUP
#define VORAX_GM13G_LN_VOLUME_SLOT 504 /* ln r */
#define VORAX_GM13G_LN_VOLUME_CELLS 1
#define VORAX_GM13G_LN_VOLUME_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM13G_EXPONENT_LN_VOLUME_SLOT 505 /* 0.75 ln r */
#define VORAX_GM13G_EXPONENT_LN_VOLUME_CELLS 1
#define VORAX_GM13G_EXPONENT_LN_VOLUME_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM13G_LN_SURFACE_SLOT 506 /* ln q */
#define VORAX_GM13G_LN_SURFACE_CELLS 1
#define VORAX_GM13G_LN_SURFACE_SHAPE VORAX_SHAPE_COMPONENT

/* ---- VORAX_GM13L: group sizes with volume exponent 2/3 --------------------------------------- */

#define VORAX_GM13L_GROUP_VOLUME_SLOT 484 /* R */
#define VORAX_GM13L_GROUP_VOLUME_CELLS 1
#define VORAX_GM13L_GROUP_VOLUME_SHAPE VORAX_SHAPE_GROUP
#define VORAX_GM13L_VOLUME_POWER_SLOT 486 /* r, then replaced by P = r^(2/3) */
#define VORAX_GM13L_VOLUME_POWER_CELLS 1
#define VORAX_GM13L_VOLUME_POWER_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM13L_FRACTIONS_SLOT 488 /* X */
#define VORAX_GM13L_FRACTIONS_CELLS 1
#define VORAX_GM13L_FRACTIONS_SHAPE VORAX_SHAPE_COMPONENT_GROUP
#define VORAX_GM13L_TOTAL_COUNT_SLOT 489 /* T */
#define VORAX_GM13L_TOTAL_COUNT_CELLS 1
#define VORAX_GM13L_TOTAL_COUNT_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM13L_COUNTS_SLOT 490 /* N */
#define VORAX_GM13L_COUNTS_CELLS 1
#define VORAX_GM13L_COUNTS_SHAPE VORAX_SHAPE_COMPONENT_GROUP
#define VORAX_GM13L_LN_VOLUME_POWER_SLOT 492 /* ln P */
#define VORAX_GM13L_LN_VOLUME_POWER_CELLS 1
#define VORAX_GM13L_LN_VOLUME_POWER_SHAPE VORAX_SHAPE_COMPONENT

/* ---- VORAX_GM15: NRTL ------------------------------------------------------------------------ */

#define VORAX_GM15_PARAMETERS_SLOT 481 /* alpha at value 3; values 3 and 4 reconciled */
#define VORAX_GM15_PARAMETERS_CELLS 8
#define VORAX_GM15_PARAMETERS_SHAPE VORAX_SHAPE_ORDERED_PAIR

/* ---- VORAX_GM20I: ten-value pair vector completion ------------------------------------------- */

#define VORAX_GM20I_PARAMETERS_SLOT 203
#define VORAX_GM20I_PARAMETERS_CELLS 10
#define VORAX_GM20I_PARAMETERS_SHAPE VORAX_SHAPE_ORDERED_PAIR

/* ---- VORAX_GM23I: GMWIPB working copy -------------------------------------------------------- */

#define VORAX_GM23I_SOURCE_SLOT 238 /* GMWIPB, never written */
#define VORAX_GM23I_SOURCE_CELLS 3
#define VORAX_GM23I_SOURCE_SHAPE VORAX_SHAPE_ORDERED_PAIR
#define VORAX_GM23I_FLAGS_SLOT 241 /* component flags */
#define VORAX_GM23I_FLAGS_CELLS 1
#define VORAX_GM23I_FLAGS_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_GM23I_WORKING_SLOT 242 /* the working copy, never read */
#define VORAX_GM23I_WORKING_CELLS 3
#define VORAX_GM23I_WORKING_SHAPE VORAX_SHAPE_ORDERED_PAIR

/* ---- VORAX_CSMOSI: combined component record ------------------------------------------------- */

#define VORAX_CSMOSI_COMBINED_SLOT 1351 /* blocks 1 to 5 end to end */
#define VORAX_CSMOSI_COMBINED_CELLS 60
#define VORAX_CSMOSI_COMBINED_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_CSMOSI_BLOCK1_SLOT 1352
#define VORAX_CSMOSI_BLOCK1_CELLS 12
#define VORAX_CSMOSI_BLOCK1_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_CSMOSI_BLOCK2_SLOT 1353
#define VORAX_CSMOSI_BLOCK2_CELLS 12
#define VORAX_CSMOSI_BLOCK2_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_CSMOSI_BLOCK3_SLOT 1354
#define VORAX_CSMOSI_BLOCK3_CELLS 12
#define VORAX_CSMOSI_BLOCK3_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_CSMOSI_BLOCK4_SLOT 1355
#define VORAX_CSMOSI_BLOCK4_CELLS 12
#define VORAX_CSMOSI_BLOCK4_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_CSMOSI_BLOCK5_SLOT 1356
#define VORAX_CSMOSI_BLOCK5_CELLS 12
#define VORAX_CSMOSI_BLOCK5_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_CSMOSI_WORK_CELL_SLOT 1360 /* set to eight zero bytes */
#define VORAX_CSMOSI_WORK_CELL_CELLS 1
#define VORAX_CSMOSI_WORK_CELL_SHAPE VORAX_SHAPE_COMPONENT
#define VORAX_CSMOSI_BLOCKS 5 /* source blocks, BLOCK1 to BLOCK5 */

/* ---- VORAX_AGTAUIJ: water pair defaults and tau trace ---------------------------------------- */

#define VORAX_AGTAUIJ_SELECTOR_SLOT 1508 /* selector value */
#define VORAX_AGTAUIJ_SELECTOR_CELLS 1
#define VORAX_AGTAUIJ_SELECTOR_SHAPE VORAX_SHAPE_COMPONENT_ONCE
/* The tau argument: one data set of the NRTL parameter array's layout, no slot. */
#define VORAX_AGTAUIJ_TAU_CELLS 8
#define VORAX_AGTAUIJ_TAU_SHAPE VORAX_SHAPE_ORDERED_PAIR

/* ---- Placing arrays -------------------------------------------------------------------------- */

/* One array of the table: VORAX_ARRAY(GM03I_PARAMETERS) initialises a vorax_array. */
typedef struct vorax_array {
  int64_t slot;
  int64_t cells; /* per entry */
  int64_t shape; /* VORAX_SHAPE_ */
} vorax_array;
#define VORAX_ARRAY(name) \
  { VORAX_##name##_SLOT, VORAX_##name##_CELLS, VORAX_##name##_SHAPE }

/* The product of two counts of cells; -1 when either is negative (as the -1 of an earlier
 * product is) or the product does not fit in 64 bits. */
static inline int64_t vorax_cells_product(int64_t a, int64_t b) {
  if (a < 0 || b < 0) return -1;
  if (a != 0 && b > INT64_MAX / a) return -1;
  return a * b;
}

/* The number of cells an array of `cells` per entry and the given shape takes for n components,
 * `groups` functional groups and nset data sets; 0 for an unknown shape, and -1 when a count is
 * negative or the number does not fit in 64 bits (no array of that size can be placed), so that
 * a host never places an array of a size that wrapped around. */
static inline int64_t vorax_array_cells(int64_t shape, int64_t cells, int64_t n, int64_t groups,
                                        int64_t nset) {
  switch (shape) {
    case VORAX_SHAPE_COMPONENT:
      return vorax_cells_product(vorax_cells_product(cells, n), nset);
    case VORAX_SHAPE_COMPONENT_ONCE:
      return vorax_cells_product(cells, n);
    case VORAX_SHAPE_ORDERED_PAIR:
      return vorax_cells_product(vorax_cells_product(vorax_cells_product(cells, n), n), nset);
    case VORAX_SHAPE_GROUP:
      return vorax_cells_product(vorax_cells_product(cells, groups), nset);
    case VORAX_SHAPE_COMPONENT_GROUP:
      return vorax_cells_product(vorax_cells_product(vorax_cells_product(cells, groups), n), nset);
    default:
      return 0;
  }
}

/* Where a value lies: the element (counted from 1) of value c of an entry, one function per
 * shape, as the table at the top of this file gives them. Element k of the array of slot p is
 * cell HOST_PLOC(p) + k; vorax.h's vorax_element_address gives its address. */

/* Position of ordered pair (i, j) of data set s among the pairs, counted from 1. */
static inline int64_t vorax_pair_index(int64_t n, int64_t i, int64_t j, int64_t s) {
  return i + n * (j - 1) + n * n * (s - 1);
}

/* Element of value v of the pair vector (V values) of pair (i, j) of data set s: shape
 * ORDERED_PAIR. */
static inline int64_t vorax_pair_element(int64_t V, int64_t n, int64_t v, int64_t i, int64_t j,
                                         int64_t s) {
  return v + V * (vorax_pair_index(n, i, j, s) - 1);
}

/* Element of value c of the record (r values) of component i of data set s: shape COMPONENT. */
static inline int64_t vorax_component_element(int64_t r, int64_t n, int64_t c, int64_t i,
                                              int64_t s) {
  return c + r * ((s - 1) * n + i - 1);
}

/* Element of value c of the record (r values) of component i, one record for all data sets:
 * shape COMPONENT_ONCE. */
static inline int64_t vorax_component_once_element(int64_t r, int64_t c, int64_t i) {
  return c + r * (i - 1);
}

/* Element of value c of the record (r values) of functional group k of data set s, with
 * `groups` groups (NG): shape GROUP. */
static inline int64_t vorax_group_element(int64_t r, int64_t groups, int64_t c, int64_t k,
                                          int64_t s) {
  return c + r * ((s - 1) * groups + k - 1);
}

/* Element of value c of the record (r values) of group k of component i of data set s, with n
 * components and `groups` groups: shape COMPONENT_GROUP. The group runs fastest. */
static inline int64_t vorax_component_group_element(int64_t r, int64_t n, int64_t groups, int64_t c,
                                                    int64_t k, int64_t i, int64_t s) {
  return c + r * (((s - 1) * n + i - 1) * groups + k - 1);
}

#ifdef __cplusplus
}
#endif

#endif /* VORAX_LAYOUT_H */
