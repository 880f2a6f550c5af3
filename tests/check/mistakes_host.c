/*
 * A small C host that makes one documented mistake per case, for the checking layer's tests.
 *
 *   mistakes_host_c CASE
 *
 * Every case starts from a correct host (two components, WATER and ETHANOL; the marker 1e35, the
 * tolerance 1e-6, the quote character, the message buffer blank) and changes one thing the host
 * reference warns about; "none" changes nothing and runs several routines. cases.txt lists what
 * the layer reports for each. The host is linked with libvorax.so and run with the layer
 * preloaded, as a host team would run it.
 */
#define _GNU_SOURCE
#include <math.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vorax.h>

/* ---- Areas ------------------------------------------------------------------------------- */

enum { kWorkCells = 4096 };
int64_t HOST_WORK[kWorkCells];
int64_t HOST_PLOC[VORAX_PLOC_SLOTS];
int64_t HOST_CLOC[VORAX_CLOC_SLOTS];
int64_t HOST_NCOMP[VORAX_NCOMP_GROUPS_CELL];
double HOST_RCON[VORAX_RCON_TOLERANCE_CELL];
int64_t HOST_ICON[VORAX_ICON_SUPPRESSION_CELL];
char HOST_MSGBUF[VORAX_MSGBUF_RECORDS * VORAX_MSGBUF_RECORD_LENGTH];
int64_t HOST_MSGCTL[VORAX_MSGCTL_GATE_CELL];
int64_t HOST_PRIV[VORAX_PRIV_TRACE_UNIT_BYTE / VORAX_CELL_BYTES + 1];

/* An array of the layout table as a value. */
#define ARRAY(name) ((vorax_array)VORAX_ARRAY(name))

static int64_t n = 2; /* 40 in service_writes_large_array */
static const int64_t one = 1;
static const double marker = 1e35;
static int64_t next_free_cell = 1;

/* Reserves `cells` cells of HOST_WORK, zero, and returns the slot value for them. */
static int64_t reserve(int64_t cells) {
  const int64_t first = next_free_cell;
  next_free_cell += cells;
  memset(&HOST_WORK[first - 1], 0, (size_t)cells * VORAX_CELL_BYTES);
  return vorax_slot_value(&HOST_WORK[first - 1]);
}
static void place(vorax_array a) {
  HOST_PLOC[a.slot - 1] = reserve(vorax_array_cells(a.shape, a.cells, n, 0, 1));
}
static void set_real(vorax_array a, int64_t k, double x) {
  memcpy(vorax_element_address(HOST_PLOC[a.slot - 1], k), &x, sizeof x);
}
static void fill(vorax_array a, double x) {
  int64_t k;
  for (k = 1; k <= vorax_array_cells(a.shape, a.cells, n, 0, 1); ++k) set_real(a, k, x);
}
static void set_pair(vorax_array a, int64_t v, int64_t i, int64_t j, double x) {
  set_real(a, vorax_pair_element(a.cells, n, v, i, j, 1), x);
}
static void set_component(vorax_array a, int64_t i, double x) {
  set_real(a, vorax_component_element(a.cells, n, 1, i, 1), x);
}

/* Text cells: up to four characters from the first byte, blank-filled. With `terminated` the
 * host copies C strings as they are, NUL and all (the mistake of identifier_nul). */
static void put_text(int64_t slot_value, int64_t cells, int64_t i, const char* text,
                     int terminated) {
  int64_t c;
  const size_t length = strlen(text);
  for (c = 1; c <= cells; ++c) {
    char bytes[VORAX_CELL_BYTES];
    size_t k;
    memset(bytes, ' ', sizeof bytes);
    for (k = 0; k < VORAX_TEXT_CELL_CHARACTERS; ++k) {
      const size_t at = (size_t)(c - 1) * VORAX_TEXT_CELL_CHARACTERS + k;
      if (at < length) {
        bytes[k] = text[at];
      } else if (terminated) {
        bytes[k] = '\0';
      }
    }
    memcpy(vorax_element_address(slot_value, vorax_component_once_element(cells, c, i)), bytes,
           sizeof bytes);
  }
}
static void set_identifiers(int terminated) {
  const vorax_array ids = ARRAY(CLOC_IDENTIFIERS);
  HOST_CLOC[ids.slot - 1] = reserve(vorax_array_cells(ids.shape, ids.cells, n, 0, 1));
  put_text(HOST_CLOC[ids.slot - 1], ids.cells, 1, "WATER", terminated);
  put_text(HOST_CLOC[ids.slot - 1], ids.cells, 2, "ETHANOL", terminated);
}
static void set_formulas(void) {
  const vorax_array f = ARRAY(CLOC_FORMULAS);
  HOST_CLOC[f.slot - 1] = reserve(vorax_array_cells(f.shape, f.cells, n, 0, 1));
  put_text(HOST_CLOC[f.slot - 1], f.cells, 1, "H2O", 0);
  put_text(HOST_CLOC[f.slot - 1], f.cells, 2, "C2H6O", 0);
}

/* The correct host every case starts from. */
static void set_up(void) {
  HOST_NCOMP[VORAX_NCOMP_COMPONENTS_CELL - 1] = n;
  HOST_RCON[VORAX_RCON_MARKER_CELL - 1] = marker;
  HOST_RCON[VORAX_RCON_TOLERANCE_CELL - 1] = 1e-6;
  HOST_ICON[VORAX_ICON_LEVEL_CELL - 1] = 1;
  memset(HOST_MSGBUF, ' ', sizeof HOST_MSGBUF);
  HOST_MSGCTL[VORAX_MSGCTL_QUOTE_CELL - 1] = '"';
  {
    const int32_t unit = 6;
    memcpy((char*)HOST_PRIV + VORAX_PRIV_TRACE_UNIT_BYTE, &unit, sizeof unit);
  }
}

/* NRTL, alpha given on side (2, 1) only; (1, 2) holds 0.3, not given. */
static void place_nrtl(double alpha12) {
  const vorax_array nrtl = ARRAY(GM15_PARAMETERS);
  place(nrtl);
  set_pair(nrtl, 3, 1, 2, alpha12);
  set_pair(nrtl, 3, 2, 1, 0.2937);
}

/* UNIQUAC: r, q given; q' missing for component 1 (completed from q), given for 2. */
static void place_uniquac(double q_prime_1) {
  const vorax_array r = ARRAY(GM07_VOLUME), q = ARRAY(GM07_SURFACE),
                    qp = ARRAY(GM07_INTERACTION_SURFACE), parameters = ARRAY(GM07_PARAMETERS);
  place(r);
  place(q);
  place(qp);
  place(ARRAY(GM07_L));
  place(ARRAY(GM07_CONSTANT));
  place(parameters);
  place(ARRAY(GM07_ORDERS));
  place(ARRAY(GM07_FLAGS));
  set_component(r, 1, 0.92);
  set_component(r, 2, 2.1055);
  set_component(q, 1, 1.4);
  set_component(q, 2, 1.972);
  set_component(qp, 1, q_prime_1);
  set_component(qp, 2, 0.92);
  set_pair(parameters, 1, 1, 2, 1.5); /* order 1: not all zero */
}

/* Wilson: pair (1, 2) with a (order 1), temperatures 300 to 400 K. */
static void place_wilson(double a12) {
  const vorax_array w = ARRAY(GM03I_PARAMETERS);
  int64_t i, j;
  place(w);
  place(ARRAY(GM03I_ORDERS));
  place(ARRAY(GM03I_FLAGS));
  for (i = 1; i <= n; ++i)
    for (j = 1; j <= n; ++j) {
      set_pair(w, 5, i, j, 300);
      set_pair(w, 6, i, j, 400);
    }
  set_pair(w, 1, 1, 2, a12);
}

/* Water pairs: water and ethanol, ethanol's selector in [200, 300), the trace on. */
static double tau[8 * 2 * 2];
static void place_water_pairs(void) {
  const vorax_array selector = ARRAY(AGTAUIJ_SELECTOR);
  set_formulas();
  place(selector);
  set_component(selector, 2, 250);
  HOST_ICON[VORAX_ICON_LEVEL_CELL - 1] = 8;
}

/* ---- Services ------------------------------------------------------------------------------ */

typedef enum {
  kGateQuiet,
  kGateCallsRoutine,
  kGateWaitsForThread,
  kGateWritesParameter,
  kGateWritesLargeArray,
  kGateRaisesSignal
} GateMode;
static GateMode gate_mode = kGateQuiet;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
static int stage = 0; /* 1: the gate has been entered; 2: the other thread's call is done */

int64_t HOST_MSGCHECK(const char name[16], const int64_t* msg_class, const int64_t* msg_number,
                      const int64_t* level, const int64_t* setting, const int64_t* p6,
                      const int64_t* p7, const int64_t* p8) {
  (void)name, (void)msg_class, (void)msg_number, (void)level, (void)setting, (void)p6, (void)p7,
      (void)p8;
  switch (gate_mode) {
    case kGateQuiet:
      break;
    case kGateCallsRoutine: /* the mistake: a service that enters the library */
      VORAX_GM20I(&one);
      break;
    case kGateWaitsForThread: /* holds the call open until the other thread has called */
      pthread_mutex_lock(&lock);
      stage = 1;
      pthread_cond_broadcast(&changed);
      while (stage != 2) pthread_cond_wait(&changed, &lock);
      pthread_mutex_unlock(&lock);
      break;
    case kGateWritesParameter: /* the mistake: value 1 of pair (2, 1), which the routine reads */
      set_pair(ARRAY(GM03I_PARAMETERS), 1, 2, 1, 4.5);
      break;
    case kGateRaisesSignal: /* a signal arrives during the call; its handler enters the library */
      raise(SIGUSR1);
      break;
    case kGateWritesLargeArray: /* the same in a large array: cell 5000 of the UNIQUAC pairs */
      set_real(ARRAY(GM07_PARAMETERS), 5000, 4.5);
      break;
  }
  return 0;
}
void HOST_MSGPRINT(const int64_t* records) { (void)records; }
void HOST_OPTGET(void* option_area, void* aux_area, int64_t* cloc) {
  (void)option_area, (void)aux_area, (void)cloc;
}
void HOST_OPTUSE(void* option_area, int64_t* flag_word) { (void)option_area, (void)flag_word; }
void HOST_PARFETCH(int64_t* dataset_cell, const char name[16], int64_t* ctl1, int64_t* ctl2,
                   int64_t* result_block, int64_t* ctl3, const int64_t* one_, int64_t* ctl4) {
  (void)dataset_cell, (void)name, (void)ctl1, (void)ctl2, (void)ctl3, (void)one_, (void)ctl4;
  result_block[2] = 0;
}
void HOST_UNITWRITE(const int32_t* unit, const char* text, const int64_t* length) {
  printf("unit %d: %.*s\n", (int)*unit, (int)*length, text);
}

static void enter_from_handler(int signal_number) {
  (void)signal_number;
  VORAX_GM20I(&one);
}

static void* other_thread(void* unused) {
  (void)unused;
  pthread_mutex_lock(&lock);
  while (stage != 1) pthread_cond_wait(&changed, &lock);
  pthread_mutex_unlock(&lock);
  VORAX_GM20I(&one);
  pthread_mutex_lock(&lock);
  stage = 2;
  pthread_cond_broadcast(&changed);
  pthread_mutex_unlock(&lock);
  return NULL;
}

/* ---- The cases ------------------------------------------------------------------------------ */

static int run(const char* name) {
  set_up();
  if (strcmp(name, "none") == 0) {
    set_identifiers(0);
    place_nrtl(0.3);
    VORAX_GM15(&one);
    place_uniquac(marker);
    VORAX_GM07(&one);
    place_wilson(0.5);
    VORAX_GM03I(&one);
    place_water_pairs();
    VORAX_AGTAUIJ(&n, tau);
  } else if (strcmp(name, "nrtl_zero_filled") == 0) {
    /* Every factor not given left at 0 instead of 0.3. */
    set_identifiers(0);
    place_nrtl(0);
    VORAX_GM15(&one);
  } else if (strcmp(name, "uniquac_qprime_zero") == 0) {
    set_identifiers(0);
    place_uniquac(0);
    VORAX_GM07(&one);
  } else if (strcmp(name, "pair_product_factor_zero") == 0) {
    const vorax_array a = ARRAY(GM02_FIRST_FACTOR);
    set_identifiers(0);
    set_formulas();
    place(a);
    place(ARRAY(GM02_SECOND_FACTOR));
    place(ARRAY(GM02_ALTERNATIVE_FACTOR));
    place(ARRAY(GM02_FILL_MULTIPLIER));
    place(ARRAY(GM02_FILL_DIVISOR));
    place(ARRAY(GM02_GMSHXL));
    place(ARRAY(GM02_MATRIX));
    place(ARRAY(GM02_RECORD));
    fill(ARRAY(GM02_SECOND_FACTOR), 2);
    fill(ARRAY(GM02_ALTERNATIVE_FACTOR), marker);
    fill(ARRAY(GM02_FILL_MULTIPLIER), 1);
    fill(ARRAY(GM02_FILL_DIVISOR), 300);
    set_component(a, 1, marker); /* missing: filled */
    /* Component 2's A left at 0: a given 0, not filled. */
    VORAX_GM02(&one);
  } else if (strcmp(name, "slot_zero_overlap") == 0) {
    /* The Wilson parameters at cell 1 (slot value 0), the flags' slot never set. */
    const vorax_array w = ARRAY(GM03I_PARAMETERS);
    place(w);
    set_identifiers(0);
    place(ARRAY(GM03I_ORDERS));
    set_pair(w, 1, 1, 2, 0.5);
    VORAX_GM03I(&one);
  } else if (strcmp(name, "overlapping_arrays") == 0) {
    /* UNIQUAC's l laid on its r. */
    set_identifiers(0);
    place_uniquac(marker);
    HOST_PLOC[VORAX_GM07_L_SLOT - 1] = HOST_PLOC[VORAX_GM07_VOLUME_SLOT - 1];
    VORAX_GM07(&one);
  } else if (strcmp(name, "unmapped_page") == 0) {
    /* The ten-value pair array's last 24 cells in a page that is given back. */
    const vorax_array a = ARRAY(GM20I_PARAMETERS);
    const long page = sysconf(_SC_PAGESIZE);
    char* pages =
        mmap(NULL, (size_t)(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return 2;
    munmap(pages + page, (size_t)page);
    HOST_PLOC[a.slot - 1] = vorax_slot_value(pages + page - 16 * VORAX_CELL_BYTES);
    VORAX_GM20I(&one);
  } else if (strcmp(name, "negative_n") == 0) {
    set_identifiers(0);
    place_nrtl(0.3);
    HOST_NCOMP[VORAX_NCOMP_COMPONENTS_CELL - 1] = -3;
    VORAX_GM15(&one);
  } else if (strcmp(name, "library_missing") == 0) {
    /* A correct call; the setting names a library that is not there. */
    place(ARRAY(GM20I_PARAMETERS));
    VORAX_GM20I(&one);
  } else if (strcmp(name, "nset_null") == 0) {
    /* The count passed as a null pointer instead of by reference. */
    place(ARRAY(GM20I_PARAMETERS));
    VORAX_GM20I(NULL);
  } else if (strcmp(name, "negative_nset") == 0) {
    const int64_t nset = -1;
    place(ARRAY(GM20I_PARAMETERS));
    VORAX_GM20I(&nset);
  } else if (strcmp(name, "identifier_nul") == 0) {
    /* The identifiers copied as C strings: NUL where blanks belong. */
    set_identifiers(1);
    place_nrtl(0.3);
    VORAX_GM15(&one);
  } else if (strcmp(name, "marker_nan") == 0) {
    set_identifiers(0);
    place_uniquac(marker);
    HOST_RCON[VORAX_RCON_MARKER_CELL - 1] = NAN;
    VORAX_GM07(&one);
  } else if (strcmp(name, "tolerance_negative") == 0) {
    set_identifiers(0);
    place_nrtl(0.3);
    HOST_RCON[VORAX_RCON_TOLERANCE_CELL - 1] = -1;
    VORAX_GM15(&one);
  } else if (strcmp(name, "quote_unset") == 0) {
    set_identifiers(0);
    place_nrtl(0.3);
    HOST_MSGCTL[VORAX_MSGCTL_QUOTE_CELL - 1] = 0;
    VORAX_GM15(&one);
  } else if (strcmp(name, "trace_unit_unset") == 0) {
    place_water_pairs();
    memset(HOST_PRIV, 0, sizeof HOST_PRIV);
    VORAX_AGTAUIJ(&n, tau);
  } else if (strcmp(name, "gate_calls_routine") == 0) {
    /* A conflict on alpha, so the gate is asked; the gate enters the library. */
    set_identifiers(0);
    place_nrtl(0.5);
    place(ARRAY(GM20I_PARAMETERS));
    gate_mode = kGateCallsRoutine;
    VORAX_GM15(&one);
  } else if (strcmp(name, "signal_handler") == 0) {
    /* A signal handler that calls a routine, the signal arriving while the NRTL set-up runs. */
    set_identifiers(0);
    place_nrtl(0.5);
    place(ARRAY(GM20I_PARAMETERS));
    signal(SIGUSR1, enter_from_handler);
    gate_mode = kGateRaisesSignal;
    VORAX_GM15(&one);
  } else if (strcmp(name, "two_threads") == 0) {
    /* Another thread calls while the NRTL set-up waits in the gate. */
    pthread_t thread;
    set_identifiers(0);
    place_nrtl(0.5);
    place(ARRAY(GM20I_PARAMETERS));
    gate_mode = kGateWaitsForThread;
    if (pthread_create(&thread, NULL, other_thread, NULL) != 0) return 2;
    VORAX_GM15(&one);
    pthread_join(thread, NULL);
  } else if (strcmp(name, "service_writes_parameter") == 0) {
    /* ln A = -11 over the whole range: the gate is asked twice and writes a parameter. */
    set_identifiers(0);
    place_wilson(-11);
    gate_mode = kGateWritesParameter;
    VORAX_GM03I(&one);
  } else if (strcmp(name, "service_writes_large_array") == 0) {
    /* 40 components, every UNIQUAC parameter 0 (the all-zero warning asks the gate), the pair
     * array (7 x 40 x 40 cells, 89600 bytes) in a mapping of its own; the gate writes into it. */
    const vorax_array parameters = ARRAY(GM07_PARAMETERS);
    void* block;
    n = 40;
    set_up();
    place(ARRAY(GM07_VOLUME));
    place(ARRAY(GM07_SURFACE));
    place(ARRAY(GM07_INTERACTION_SURFACE));
    place(ARRAY(GM07_L));
    place(ARRAY(GM07_CONSTANT));
    place(ARRAY(GM07_ORDERS));
    place(ARRAY(GM07_FLAGS));
    block = mmap(NULL, (size_t)vorax_array_cells(parameters.shape, parameters.cells, n, 0, 1) * 8,
                 PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return 2;
    HOST_PLOC[parameters.slot - 1] = vorax_slot_value(block);
    gate_mode = kGateWritesLargeArray;
    VORAX_GM07(&one);
  } else {
    fprintf(stderr, "unknown case %s\n", name);
    return 2;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: mistakes_host_c CASE\n");
    return 2;
  }
  return run(argv[1]);
}
