/*
 * A minimal vorax host in plain C99.
 *
 * It defines the data areas and the services that libvorax.so takes from its host, places the
 * Wilson arrays of a three-component problem in HOST_WORK and the NRTL parameter array in a heap
 * block of its own (a slot may point anywhere), runs the Wilson and NRTL set-ups and prints the
 * warnings the routines issue. It then checks what it got: the reconciled NRTL values, the
 * Wilson coefficient orders and flags, and every warning record character for character. It
 * exits with 1 on any difference.
 *
 * Build it against an installed vorax with the Makefile beside it (pkg-config finds vorax).
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vorax.h>

/* ---- The host's data areas ----------------------------------------------------------------
 * The least extents the library reads, HOST_WORK as large as this problem needs. */

enum { kWorkCells = 4096 };

int64_t HOST_WORK[kWorkCells];
int64_t HOST_PLOC[VORAX_PLOC_SLOTS];
int64_t HOST_CLOC[VORAX_CLOC_SLOTS];
int64_t HOST_NCOMP[VORAX_NCOMP_GROUPS_CELL];
double HOST_RCON[VORAX_RCON_TOLERANCE_CELL];
int64_t HOST_ICON[VORAX_ICON_SUPPRESSION_CELL];
char HOST_MSGBUF[VORAX_MSGBUF_RECORDS * VORAX_MSGBUF_RECORD_LENGTH];
int64_t HOST_MSGCTL[VORAX_MSGCTL_GATE_CELL];
int64_t HOST_PRIV[9]; /* the trace unit is the int32_t at byte offset 64 */

/* ---- Placing arrays ------------------------------------------------------------------------
 * Cells are numbered from 1 as the library numbers them. A slot holds the offset, in cells from
 * HOST_WORK, of the cell just before its array (vorax_slot_value), and element k of the array is
 * reached at vorax_element_address(slot value, k), wherever the array lies: inside HOST_WORK or
 * in memory of its own. Every array is known by its entry in vorax_layout.h
 * (VORAX_ARRAY(GM03I_PARAMETERS): slot, cells per entry, shape), never by a number of its own. */

static int64_t next_free_cell = 1;

/* Reserves `cells` cells of HOST_WORK and returns the value a slot takes for them. */
static int64_t reserve(int64_t cells) {
  const int64_t first = next_free_cell;
  if (next_free_cell + cells > kWorkCells + 1) {
    fprintf(stderr, "HOST_WORK is too small for this problem\n");
    exit(1);
  }
  next_free_cell += cells;
  return vorax_slot_value(&HOST_WORK[first - 1]);
}

/* Reserves array `a` for n components (no groups) and nset data sets in HOST_WORK and points its
 * slot at it. */
static void place(vorax_array a, int64_t n, int64_t nset) {
  HOST_PLOC[a.slot - 1] = reserve(vorax_array_cells(a.shape, a.cells, n, 0, nset));
}

/* The same in a zero-filled heap block of its own; returns the block, for free(). */
static void* place_outside(vorax_array a, int64_t n, int64_t nset) {
  void* block = calloc((size_t)vorax_array_cells(a.shape, a.cells, n, 0, nset), VORAX_CELL_BYTES);
  if (block == NULL) {
    fprintf(stderr, "out of memory\n");
    exit(1);
  }
  HOST_PLOC[a.slot - 1] = vorax_slot_value(block);
  return block;
}

/* Element k of array `a`, a real, written and read as its bit pattern. */
static void set_real(vorax_array a, int64_t k, double x) {
  memcpy(vorax_element_address(HOST_PLOC[a.slot - 1], k), &x, sizeof x);
}
static double real_at(vorax_array a, int64_t k) {
  double x;
  memcpy(&x, vorax_element_address(HOST_PLOC[a.slot - 1], k), sizeof x);
  return x;
}

/* Value v of pair (i, j), data set 1, in pair array `a`. */
static void set_pair(vorax_array a, int64_t n, int64_t v, int64_t i, int64_t j, double x) {
  set_real(a, vorax_pair_element(a.cells, n, v, i, j, 1), x);
}
static double pair_value(vorax_array a, int64_t n, int64_t v, int64_t i, int64_t j) {
  return real_at(a, vorax_pair_element(a.cells, n, v, i, j, 1));
}

/* Component identifiers: two text cells per component, four characters from the first byte of
 * each, blank-filled. */
static void set_identifiers(const char* const* ids, int64_t n) {
  const vorax_array a = VORAX_ARRAY(CLOC_IDENTIFIERS);
  int64_t i, c;
  HOST_CLOC[a.slot - 1] = reserve(vorax_array_cells(a.shape, a.cells, n, 0, 1));
  for (i = 1; i <= n; ++i) {
    char id[VORAX_CLOC_IDENTIFIERS_CELLS * VORAX_TEXT_CELL_CHARACTERS];
    const size_t length = strlen(ids[i - 1]) < sizeof id ? strlen(ids[i - 1]) : sizeof id;
    memset(id, ' ', sizeof id);
    memcpy(id, ids[i - 1], length);
    for (c = 1; c <= a.cells; ++c) {
      char bytes[VORAX_CELL_BYTES];
      memset(bytes, ' ', sizeof bytes);
      memcpy(bytes, id + VORAX_TEXT_CELL_CHARACTERS * (c - 1), VORAX_TEXT_CELL_CHARACTERS);
      memcpy(
          vorax_element_address(HOST_CLOC[a.slot - 1], vorax_component_once_element(a.cells, c, i)),
          bytes, sizeof bytes);
    }
  }
}

/* ---- The host's services ------------------------------------------------------------------ */

enum { kMaxRecords = 32 };
static char issued[kMaxRecords][81]; /* every record printed, in order */
static int issued_count = 0;

int64_t HOST_MSGCHECK(const char name[16], const int64_t* msg_class, const int64_t* msg_number,
                      const int64_t* level, const int64_t* setting, const int64_t* p6,
                      const int64_t* p7, const int64_t* p8) {
  /* A real host decides by its message settings; this one lets every warning through. */
  (void)level, (void)setting, (void)p6, (void)p7, (void)p8;
  printf("  gate: %.16s class %lld number %lld\n", name, (long long)*msg_class,
         (long long)*msg_number);
  return 1;
}

void HOST_MSGPRINT(const int64_t* records) {
  int64_t r;
  for (r = 1; r <= *records && r <= 10; ++r) {
    const char* record = HOST_MSGBUF + 80 * (r - 1);
    int length = 80;
    while (length > 0 && record[length - 1] == ' ') --length;
    printf("%.*s\n", length, record);
    if (issued_count < kMaxRecords) {
      memcpy(issued[issued_count], record, 80);
      issued[issued_count][80] = '\0';
      ++issued_count;
    }
  }
}

/* The NRTL set-up hands over its option areas; this host keeps no options. */
void HOST_OPTGET(void* option_area, void* aux_area, int64_t* cloc) {
  (void)option_area, (void)aux_area, (void)cloc;
}
void HOST_OPTUSE(void* option_area, int64_t* flag_word) { (void)option_area, (void)flag_word; }

/* Used by the pair product matrix set-up only, which this example does not run. */
void HOST_PARFETCH(int64_t* dataset_cell, const char name[16], int64_t* ctl1, int64_t* ctl2,
                   int64_t* result_block, int64_t* ctl3, const int64_t* one, int64_t* ctl4) {
  (void)dataset_cell, (void)name, (void)ctl1, (void)ctl2, (void)result_block, (void)ctl3, (void)one,
      (void)ctl4;
}

/* Every unit goes to standard output here. */
void HOST_UNITWRITE(const int32_t* unit, const char* text, const int64_t* length) {
  (void)unit;
  printf("%.*s\n", (int)*length, text);
}

/* ---- Checks --------------------------------------------------------------------------------- */

static int failures = 0;

static void expect_real(const char* what, double got, double want) {
  if (memcmp(&got, &want, sizeof got) != 0) {
    printf("MISMATCH %s: got %.17g, want %.17g\n", what, got, want);
    ++failures;
  }
}

/* Record k of all records printed (from 0), against six blanks and `text`, blank-filled to 80. */
static void expect_record(int k, const char* text) {
  char want[81];
  memset(want, ' ', 80);
  want[80] = '\0';
  memcpy(want + 6, text, strlen(text));
  if (k >= issued_count) {
    printf("MISMATCH record %d missing, want [%s]\n", k + 1, want);
    ++failures;
  } else if (memcmp(issued[k], want, 80) != 0) {
    printf("MISMATCH record %d:\n  got  [%s]\n  want [%s]\n", k + 1, issued[k], want);
    ++failures;
  }
}

/* ---- The problem ---------------------------------------------------------------------------- */

int main(void) {
  static const char* const ids[] = {"WATER", "ETHANOL", "BENZENE"};
  const int64_t n = 3;
  const int64_t nset = 1;
  const vorax_array wilson = VORAX_ARRAY(GM03I_PARAMETERS);
  const vorax_array orders = VORAX_ARRAY(GM03I_ORDERS);
  const vorax_array flags = VORAX_ARRAY(GM03I_FLAGS);
  const vorax_array nrtl = VORAX_ARRAY(GM15_PARAMETERS);
  void* nrtl_block;
  int64_t i, j;

  /* Counts, constants and message settings. */
  HOST_NCOMP[VORAX_NCOMP_COMPONENTS_CELL - 1] = n;
  HOST_RCON[VORAX_RCON_MARKER_CELL - 1] = 1e35;
  HOST_RCON[VORAX_RCON_TOLERANCE_CELL - 1] = 1e-3; /* of the NRTL non-randomness factor */
  HOST_ICON[VORAX_ICON_LEVEL_CELL - 1] = 1;        /* diagnostic level */
  memset(HOST_MSGBUF, ' ', sizeof HOST_MSGBUF);
  HOST_MSGCTL[VORAX_MSGCTL_QUOTE_CELL - 1] = '"'; /* the quote character, in the first byte */
  set_identifiers(ids, n);

  /* Wilson: 7 values per ordered pair (a, b, c, d, Tl, Tu, e), orders, flags. */
  place(wilson, n, nset);
  place(orders, n, nset);
  place(flags, n, nset);
  for (i = 1; i <= n; ++i)
    for (j = 1; j <= n; ++j) {
      set_pair(wilson, n, 5, i, j, 300); /* Tl */
      set_pair(wilson, n, 6, i, j, 400); /* Tu */
    }
  set_pair(wilson, n, 1, 1, 2, -11); /* ln A = -11 over the whole range */
  set_pair(wilson, n, 1, 2, 1, 0.5); /* a and b: order 2 */
  set_pair(wilson, n, 2, 2, 1, -120);

  /* NRTL, in a heap block of its own: 8 values per ordered pair. Value 3 is the
   * non-randomness factor and holds 0.3 wherever it was not given; value 4 holds 0 there, as the
   * zero-filled block does already. */
  nrtl_block = place_outside(nrtl, n, nset);
  for (i = 1; i <= n; ++i)
    for (j = 1; j <= n; ++j)
      if (i != j) set_pair(nrtl, n, 3, i, j, 0.3);
  set_pair(nrtl, n, 3, 2, 1, 0.5);
  set_pair(nrtl, n, 4, 1, 2, 2);
  set_pair(nrtl, n, 4, 2, 1, 3);
  set_pair(nrtl, n, 3, 1, 3, 0.2);
  set_pair(nrtl, n, 3, 3, 1, 0.47);
  set_pair(nrtl, n, 4, 3, 1, -1.5);
  /* Pair (2,3): value 3 not given on either side, value 4 neither. */

  printf("Wilson set-up (VORAX_GM03I)\n");
  VORAX_GM03I(&nset);
  printf("NRTL set-up (VORAX_GM15)\n");
  VORAX_GM15(&nset);

  /* Wilson: orders 1 and 2 for the pairs given, 0 elsewhere; components 1 and 2 interact. */
  expect_real("Wilson order (1,2)", pair_value(orders, n, 1, 1, 2), 1);
  expect_real("Wilson order (2,1)", pair_value(orders, n, 1, 2, 1), 2);
  expect_real("Wilson order (1,3)", pair_value(orders, n, 1, 1, 3), 0);
  expect_real("Wilson flag 1", real_at(flags, vorax_component_element(flags.cells, n, 1, 1, 1)), 0);
  expect_real("Wilson flag 2", real_at(flags, vorax_component_element(flags.cells, n, 1, 2, 1)), 0);
  expect_real("Wilson flag 3", real_at(flags, vorax_component_element(flags.cells, n, 1, 3, 1)), 1);

  /* NRTL: both sides of every pair equal; the lower-numbered side wins a conflict. */
  expect_real("NRTL (1,2) value 3", pair_value(nrtl, n, 3, 1, 2), 0.5);
  expect_real("NRTL (2,1) value 3", pair_value(nrtl, n, 3, 2, 1), 0.5);
  expect_real("NRTL (1,2) value 4", pair_value(nrtl, n, 4, 1, 2), 2);
  expect_real("NRTL (2,1) value 4", pair_value(nrtl, n, 4, 2, 1), 2);
  expect_real("NRTL (1,3) value 3", pair_value(nrtl, n, 3, 1, 3), 0.2);
  expect_real("NRTL (3,1) value 3", pair_value(nrtl, n, 3, 3, 1), 0.2);
  expect_real("NRTL (1,3) value 4", pair_value(nrtl, n, 4, 1, 3), -1.5);
  expect_real("NRTL (3,1) value 4", pair_value(nrtl, n, 4, 3, 1), -1.5);
  expect_real("NRTL (2,3) value 3", pair_value(nrtl, n, 3, 2, 3), 0.3);
  expect_real("NRTL (3,2) value 4", pair_value(nrtl, n, 4, 3, 2), 0);

  /* The warnings, in the order issued: Wilson's two large ln A checks of pair (1,2), then all
   * NRTL/3 warnings, then all NRTL/4 warnings. */
  expect_record(0, "ABSOLUTE VALUE OF LN(Aij) IS EXCEPTIONALLY LARGE FOR DATASET   1");
  expect_record(1, "COMPONENTS \"WATER   \" AND \"ETHANOL \" IN THE WILSON MODEL.");
  expect_record(2, "THIS MAY CAUSE COMPUTATIONAL DIFFICULTIES.");
  expect_record(3, "ABSOLUTE VALUE OF LN(Aij) IS EXCEPTIONALLY LARGE FOR DATASET   1");
  expect_record(4, "COMPONENTS \"WATER   \" AND \"ETHANOL \" IN THE WILSON MODEL.");
  expect_record(5, "THIS MAY CAUSE COMPUTATIONAL DIFFICULTIES.");
  expect_record(6, "NRTL/3 BINARY PARAMETERS FOR COMPONENTS \"WATER   \"-\"BENZENE \"");
  expect_record(7, "NOT SYMMETRIC (DATA SET   1); VALUE ASSUMED =  0.200    ");
  expect_record(8, "NRTL/4 BINARY PARAMETERS FOR COMPONENTS \"WATER   \"-\"ETHANOL \"");
  expect_record(9, "NOT SYMMETRIC (DATA SET   1); VALUE ASSUMED =   2.00    ");
  if (issued_count != 10) {
    printf("MISMATCH: %d records printed, want 10\n", issued_count);
    ++failures;
  }

  free(nrtl_block);
  if (failures != 0) {
    printf("%d mismatches\n", failures);
    return 1;
  }
  printf("all results as expected\n");
  return 0;
}
