/*
 * The data areas and services of a minimal host, defined with the types of the binary interface
 * (a declaration in vorax.h that differs from them does not compile): the gate lets every
 * warning through and counts the calls, the printer keeps the first record issued. Definitions:
 * include in one source file of a program only.
 */
#ifndef VORAX_TESTS_MINIMAL_HOST_H
#define VORAX_TESTS_MINIMAL_HOST_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <vorax.h>

int64_t HOST_WORK[64];
int64_t HOST_PLOC[1567];
int64_t HOST_CLOC[2];
int64_t HOST_NCOMP[13];
double HOST_RCON[2];
int64_t HOST_ICON[30];
char HOST_MSGBUF[800];
int64_t HOST_MSGCTL[20];
int64_t HOST_PRIV[9];

static int gate_calls = 0;
static int prints = 0;
static char first_record[81];

int64_t HOST_MSGCHECK(const char name[16], const int64_t* msg_class, const int64_t* msg_number,
                      const int64_t* level, const int64_t* setting, const int64_t* p6,
                      const int64_t* p7, const int64_t* p8) {
  (void)name, (void)msg_class, (void)msg_number, (void)level, (void)setting, (void)p6, (void)p7,
      (void)p8;
  ++gate_calls;
  return 1;
}

void HOST_MSGPRINT(const int64_t* records) {
  if (prints++ == 0 && *records >= 1) {
    memcpy(first_record, HOST_MSGBUF, 80);
    first_record[80] = '\0';
  }
}

void HOST_OPTGET(void* option_area, void* aux_area, int64_t* cloc) {
  (void)option_area, (void)aux_area, (void)cloc;
}

void HOST_OPTUSE(void* option_area, int64_t* flag_word) { (void)option_area, (void)flag_word; }

void HOST_PARFETCH(int64_t* dataset_cell, const char name[16], int64_t* ctl1, int64_t* ctl2,
                   int64_t* result_block, int64_t* ctl3, const int64_t* one, int64_t* ctl4) {
  (void)dataset_cell, (void)name, (void)ctl1, (void)ctl2, (void)result_block, (void)ctl3, (void)one,
      (void)ctl4;
}

void HOST_UNITWRITE(const int32_t* unit, const char* text, const int64_t* length) {
  (void)unit, (void)text, (void)length;
}

/* After a Wilson set-up of one data set and no component: one gate call and one warning, whose
 * first record is the all-zero heading blank-filled to 80 characters. Returns 0 when so. */
static int check_all_zero_warning(void) {
  const char* heading = "      WILSON BINARY PARAMETERS FOR ALL COMPONENT PAIRS ARE ZERO,";
  char want[81];
  memset(want, ' ', 80);
  want[80] = '\0';
  memcpy(want, heading, strlen(heading));
  if (gate_calls == 1 && prints == 1 && strcmp(first_record, want) == 0) return 0;
  printf("all-zero warning: %d gate calls, %d prints, record [%s]\n", gate_calls, prints,
         first_record);
  return 1;
}

#endif
