!> vorax: set-up routines for liquid-phase activity-coefficient models, for Fortran hosts.
!>
!> The Fortran face of the C header vorax.h (Fortran 2008, ISO_C_BINDING). It gives
!>
!>   - explicit interfaces for the thirteen routines of libvorax.so, every argument by
!>     reference exactly as the library takes it;
!>   - abstract interfaces of the six host services, so that a host can check its own
!>     implementations at compile time (a procedure pointer of the abstract interface, pointed
!>     at the implementation, must compile);
!>   - the least extents of the host areas the library reads.
!>
!> Compile this file with the host's own compiler (a .mod file belongs to one compiler and
!> version); CMake hosts get that by linking vorax::fortran.
!>
!> What a Fortran host defines (Fortran names are the host's; the binding names are fixed):
!>
!>   Data areas, each bound to its C name and declared once (in one module, for instance), of
!>   at least the extent given here; HOST_WORK with the target attribute, for c_loc:
!>
!>     integer(c_int64_t) :: work(...)     the host's size        name="HOST_WORK", target
!>     integer(c_int64_t) :: ploc(vorax_ploc_slots)               name="HOST_PLOC"
!>     integer(c_int64_t) :: cloc(vorax_cloc_slots)               name="HOST_CLOC"
!>     integer(c_int64_t) :: ncomp(vorax_ncomp_cells)             name="HOST_NCOMP"
!>     real(c_double)     :: rcon(vorax_rcon_cells)               name="HOST_RCON"
!>     integer(c_int64_t) :: icon(vorax_icon_cells)               name="HOST_ICON"
!>     character(kind=c_char) :: msgbuf(vorax_message_records * vorax_record_length)
!>                                                                name="HOST_MSGBUF"
!>     integer(c_int64_t) :: msgctl(vorax_msgctl_cells)           name="HOST_MSGCTL"
!>     integer(c_int32_t) :: priv(vorax_priv_words)               name="HOST_PRIV"
!>
!>   either as module variables with bind(C) (interoperable variables are global symbols of
!>   that name):
!>
!>     integer(c_int64_t), bind(C, name="HOST_WORK"), target :: work(65536)
!>
!>   or as common blocks, each bound to its name:
!>
!>     integer(c_int64_t), target :: work(65536)
!>     common /host_work/ work
!>     bind(C, name="HOST_WORK") :: /host_work/
!>
!>   Cells and slots are numbered from 1 as in Fortran: element k of the array of slot p is
!>   work(ploc(p) + k) while the array lies inside work. A slot may point anywhere (an
!>   allocatable with the target attribute, say), and for an array outside work that index is
!>   out of its bounds: the module vorax_layout's vorax_element_address(c_loc(work), ploc(p), k)
!>   gives the element's address instead, for c_f_pointer to an integer(c_int64_t) pointer. A
!>   real cell holds the bit pattern of a real(c_double): cell = transfer(x, cell) stores one,
!>   x = transfer(cell, x) reads it. A text cell holds characters from its first byte,
!>   blank-filled: cell = transfer(text8, cell) with text8 a character(len=8). The quote
!>   character of messages is the first byte of msgctl(16); the trace unit is
!>   priv(vorax_trace_unit_word) with HOST_PRIV declared as 32-bit words, as above, or the low
!>   half of cell 9 with HOST_PRIV declared as 8-byte cells (priv(9) = unit, for a unit >= 0).
!>   The host opens the unit itself.
!>
!>   Services, as procedures with these binding names and the abstract interfaces below:
!>
!>     function    host_msgcheck(...) bind(C, name="HOST_MSGCHECK")   vorax_host_msgcheck
!>     subroutine  host_msgprint(...) bind(C, name="HOST_MSGPRINT")   vorax_host_msgprint
!>     subroutine  host_optget(...)   bind(C, name="HOST_OPTGET")     vorax_host_optget
!>     subroutine  host_optuse(...)   bind(C, name="HOST_OPTUSE")     vorax_host_optuse
!>     subroutine  host_parfetch(...) bind(C, name="HOST_PARFETCH")   vorax_host_parfetch
!>     subroutine  host_unitwrite(...) bind(C, name="HOST_UNITWRITE") vorax_host_unitwrite
!>
!>   Names are 16 characters, blank-filled, passed as character(kind=c_char) :: name(16): no
!>   terminator and no hidden length argument. HOST_UNITWRITE gets one record of `length`
!>   characters, without terminator, for the unit `unit` (a 32-bit integer); how a unit number
!>   maps to a file is the host's (a Fortran host may simply write to that Fortran unit).
module vorax
  use, intrinsic :: iso_c_binding, only: c_char, c_double, c_int32_t, c_int64_t
  implicit none
  private

  ! ---- Least extents of the host areas -----------------------------------------------------------
  integer, parameter, public :: vorax_ploc_slots = 1567
  integer, parameter, public :: vorax_cloc_slots = 2  !< 1 formulas, 2 identifiers
  integer, parameter, public :: vorax_ncomp_cells = 13  !< 1 components, 13 functional groups
  integer, parameter, public :: vorax_rcon_cells = 2  !< 1 missing-value marker, 2 tolerance
  integer, parameter, public :: vorax_icon_cells = 30  !< cells 8, 11 and 30 are read
  integer, parameter, public :: vorax_msgctl_cells = 20  !< 16 quote character, 20
  integer, parameter, public :: vorax_trace_unit_word = 17  !< of HOST_PRIV as 32-bit words:
  !< VORAX_PRIV_TRACE_UNIT_BYTE / 4 + 1 (byte 64, the low half of 8-byte cell 9)
  integer, parameter, public :: vorax_priv_words = 18  !< whole 8-byte cells: 9
  integer, parameter, public :: vorax_message_records = 10
  integer, parameter, public :: vorax_record_length = 80
  integer, parameter, public :: vorax_name_length = 16

  ! ---- The routines of libvorax.so ---------------------------------------------------------------
  ! nset is the number of parameter data sets: read, never written.
  public :: vorax_gm02, vorax_gm03i, vorax_gm041, vorax_gm07, vorax_gm11ps, vorax_gm11vt, &
            vorax_gm13g, vorax_gm13l, vorax_gm15, vorax_gm20i, vorax_gm23i, vorax_csmosi, &
            vorax_agtauij

  interface
    !> Pair product matrix (GMSHXL model).
    subroutine vorax_gm02(nset) bind(C, name="VORAX_GM02")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: nset
    end subroutine vorax_gm02

    !> Wilson: coefficient orders, no-interaction flags, large ln A and all-zero warnings.
    subroutine vorax_gm03i(nset) bind(C, name="VORAX_GM03I")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: nset
    end subroutine vorax_gm03i

    !> Van Laar: values 3 and 4 of every pair made symmetric.
    subroutine vorax_gm041(nset) bind(C, name="VORAX_GM041")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: nset
    end subroutine vorax_gm041

    !> UNIQUAC: q' completion, l and the component constant, orders and flags.
    subroutine vorax_gm07(nset) bind(C, name="VORAX_GM07")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: nset
    end subroutine vorax_gm07

    !> UNIFAC-type group sizes with the alkyl-chain correction (one slot set).
    subroutine vorax_gm11ps(nset) bind(C, name="VORAX_GM11PS")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: nset
    end subroutine vorax_gm11ps

    !> UNIFAC-type group sizes with the alkyl-chain correction (the other slot set).
    subroutine vorax_gm11vt(nset) bind(C, name="VORAX_GM11VT")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: nset
    end subroutine vorax_gm11vt

    !> Modified UNIFAC-type group sizes, volume exponent 0.75.
    subroutine vorax_gm13g(nset) bind(C, name="VORAX_GM13G")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: nset
    end subroutine vorax_gm13g

    !> Modified UNIFAC-type group sizes, volume exponent 2/3.
    subroutine vorax_gm13l(nset) bind(C, name="VORAX_GM13L")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: nset
    end subroutine vorax_gm13l

    !> NRTL: non-randomness factor and value 4 of every pair made symmetric.
    subroutine vorax_gm15(nset) bind(C, name="VORAX_GM15")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: nset
    end subroutine vorax_gm15

    !> Ten-value pair parameter: one-sided values completed with the sign rule.
    subroutine vorax_gm20i(nset) bind(C, name="VORAX_GM20I")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: nset
    end subroutine vorax_gm20i

    !> GMWIPB: symmetric working copy of the three-value pair parameter.
    subroutine vorax_gm23i(nset) bind(C, name="VORAX_GM23I")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: nset
    end subroutine vorax_gm23i

    !> Combined component record: sixty values per component from five source blocks.
    subroutine vorax_csmosi(nset) bind(C, name="VORAX_CSMOSI")
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: nset
    end subroutine vorax_csmosi

    !> Water pair defaults and the tau trace. n is the component count; tau holds eight values
    !> per ordered pair (i, j), value m at tau(m + 8*((i - 1) + n*(j - 1))); read and written.
    subroutine vorax_agtauij(n, tau) bind(C, name="VORAX_AGTAUIJ")
      import :: c_int64_t, c_double
      integer(c_int64_t), intent(in) :: n
      real(c_double), intent(inout) :: tau(*)
    end subroutine vorax_agtauij
  end interface

  ! ---- The host services, as the library calls them ----------------------------------------------
  public :: vorax_host_msgcheck, vorax_host_msgprint, vorax_host_optget, vorax_host_optuse, &
            vorax_host_parfetch, vorax_host_unitwrite

  abstract interface
    !> HOST_MSGCHECK, the message gate: 0 = do not issue, otherwise compose and issue.
    !> Routine name, message class and number, diagnostic level, host setting, three values.
    function vorax_host_msgcheck(name, msg_class, msg_number, level, setting, p6, p7, p8) &
        result(answer) bind(C)
      import :: c_char, c_int64_t
      character(kind=c_char), intent(in) :: name(16)
      integer(c_int64_t), intent(in) :: msg_class, msg_number, level, setting, p6, p7, p8
      integer(c_int64_t) :: answer
    end function vorax_host_msgcheck

    !> HOST_MSGPRINT: issue records 1 to `records` of HOST_MSGBUF (80 characters each).
    subroutine vorax_host_msgprint(records) bind(C)
      import :: c_int64_t
      integer(c_int64_t), intent(in) :: records
    end subroutine vorax_host_msgprint

    !> HOST_OPTGET: the NRTL set-up's option area (48 bytes), its auxiliary area (16 bytes) and
    !> HOST_CLOC itself.
    subroutine vorax_host_optget(option_area, aux_area, cloc) bind(C)
      import :: c_int64_t
      integer(c_int64_t), intent(inout) :: option_area(6), aux_area(2), cloc(*)
    end subroutine vorax_host_optget

    !> HOST_OPTUSE: the option area again and the flag word, which holds 0 on entry.
    subroutine vorax_host_optuse(option_area, flag_word) bind(C)
      import :: c_int64_t
      integer(c_int64_t), intent(inout) :: option_area(6), flag_word
    end subroutine vorax_host_optuse

    !> HOST_PARFETCH: the pair product matrix set-up's parameter fetch (result block of ten
    !> cells; `one` holds 1).
    subroutine vorax_host_parfetch(dataset_cell, name, ctl1, ctl2, result_block, ctl3, one, &
                                   ctl4) bind(C)
      import :: c_char, c_int64_t
      integer(c_int64_t), intent(inout) :: dataset_cell, ctl1, ctl2, result_block(10), ctl3, &
                                           ctl4
      character(kind=c_char), intent(in) :: name(16)
      integer(c_int64_t), intent(in) :: one
    end subroutine vorax_host_parfetch

    !> HOST_UNITWRITE: write one record of `length` characters to output unit `unit`.
    subroutine vorax_host_unitwrite(unit, text, length) bind(C)
      import :: c_char, c_int32_t, c_int64_t
      integer(c_int32_t), intent(in) :: unit
      character(kind=c_char), intent(in) :: text(*)
      integer(c_int64_t), intent(in) :: length
    end subroutine vorax_host_unitwrite
  end interface
end module vorax
