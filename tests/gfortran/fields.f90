! Formatted fields of many values as gfortran writes them: the reference the renderer is checked
! against (tests/gfortran_crosscheck_test.cpp), one value a line.
!
!   R <bits> G10.3[..........] F8.4[........] F6.4[......] G24.17[...] F30.17[...]
!   I <bits> I1[.] I2[..] I3[...] I20[...]
!   END <number of R and I lines>
!
! <bits> is the value's 64-bit pattern in hex, so the reader renders exactly the same double or
! integer. Each field is written between brackets with its descriptor before it, so the reader
! needs no list of descriptors of its own. The END line tells the reader the output is whole.
!
! The values: boundaries of the fixed and exponent forms and their binary neighbours, ties, signed
! zeros, NaN, infinities, subnormals, the largest doubles, every power of ten a double reaches,
! and a few thousand values from a fixed-seed xorshift generator over many magnitudes.
program fields
  use, intrinsic :: iso_fortran_env, only: int64, real64
  use, intrinsic :: ieee_arithmetic, only: ieee_next_after, ieee_value, ieee_quiet_nan, &
                                           ieee_positive_inf
  implicit none

  integer(int64) :: state = 88172645463325252_int64
  integer :: lines = 0
  integer :: i, k
  character(len=40) :: text
  real(real64) :: x

  ! Boundaries of the G10.3 forms (0.1 - 0.5e-4, 1 - 0.5e-3, ..., 10^3 - 0.5) and of their k,
  ! F8.4's rounding and width limits, and ties with an even or odd digit before them.
  call around('0.09995')
  call around('0.099949999')
  call around('0.0999499999999')
  call around('0.1')
  call around('0.9995')
  call around('0.99949999')
  call around('9.995')
  call around('99.95')
  call around('999.5')
  call around('998.5')
  call around('999.4999')
  call around('1000')
  call around('0.5')
  call around('1')
  call around('2.5')
  call around('250')
  call around('2500')
  call around('0.01')
  call around('0.125')
  call around('0.375')
  call around('1.125')
  call around('1.375')
  call around('10.25')
  call around('10.75')
  call around('100.5')
  call around('101.5')
  call around('0.03125')
  call around('0.09375')
  call around('0.00005')
  call around('0.00015')
  call around('0.99995')
  call around('9.99995')
  call around('99.99995')
  call around('999.99995')
  call around('9999.99995')
  call around('-999.99995')
  call around('0.00001')
  call around('1e100')
  call around('1e-100')
  call around('1e-99')
  call around('9.995e99')
  call around('9.9949e99')
  call around('9.995e-100')
  call around('1.7976931348623157e308')
  call around('2.2250738585072014e-308')
  call around('4.9e-324')
  call around('0')
  call around('NaN')
  call around('Inf')
  call real_line(sign(0.0_real64, -1.0_real64))
  call real_line(ieee_value(x, ieee_quiet_nan))
  call real_line(-ieee_value(x, ieee_quiet_nan))
  call real_line(ieee_value(x, ieee_positive_inf))
  call real_line(-ieee_value(x, ieee_positive_inf))
  call both_signs(transfer(1_int64, x))
  call both_signs(transfer(2_int64, x))
  call both_signs(transfer(int(z'000FFFFFFFFFFFFF', int64), x))
  call both_signs(transfer(int(z'0010000000000000', int64), x))
  call both_signs(transfer(int(z'7FEFFFFFFFFFFFFF', int64), x))

  ! Every power of ten from the smallest subnormal to the largest double, read from text so each
  ! is the double nearest to it, with its neighbours.
  do k = -323, 308
    write (text, '("1e",I0)') k
    call around(trim(text))
  end do

  ! Uniform over the magnitudes G10.3 and F8.4 write in their fixed forms and a little beyond.
  do i = 1, 3000
    x = (1.0_real64 + 9.0_real64*uniform())*10.0_real64**(int(uniform()*26.0_real64) - 13)
    if (uniform() < 0.5_real64) x = -x
    call real_line(x)
  end do

  ! Closer in, where G10.3 takes its fixed form and F8.4 fits.
  do i = 1, 1500
    x = (1.0_real64 + 9.0_real64*uniform())*10.0_real64**(int(uniform()*6.0_real64) - 3)
    if (uniform() < 0.5_real64) x = -x
    call real_line(x)
  end do

  ! Decimal near-ties: four to six significant digits ending in 5, read from text, so whether the
  ! nearest double lies above or below the tie decides the rounding.
  do i = 1, 1500
    write (text, '(I0,"5e",I0)') 1 + int(uniform()*99999.0_real64), &
      int(uniform()*20.0_real64) - 12
    read (text, *) x
    call both_signs(x)
  end do

  ! Exact binary ties: odd multiples of powers of two, which are ties at some digit count.
  do i = 1, 800
    x = real(2*int(uniform()*8192.0_real64) + 1, real64)*2.0_real64**(-int(uniform()*24.0_real64))
    call both_signs(x)
  end do

  ! Whole bit patterns: every exponent, subnormals and the odd NaN among them.
  do i = 1, 1500
    call real_line(transfer(next(), x))
  end do
  do i = 1, 300
    call real_line(transfer(ishft(next(), -12), x))
  end do

  call integer_line(0_int64)
  do k = 0, 18
    call integer_line(10_int64**k - 1)
    call integer_line(10_int64**k)
    call integer_line(-10_int64**k + 1)
    call integer_line(-10_int64**k)
  end do
  call integer_line(huge(0_int64))
  call integer_line(-huge(0_int64))
  call integer_line(-huge(0_int64) - 1)
  do i = 1, 500
    call integer_line(ishft(next(), -int(uniform()*64.0_real64)))
    call integer_line(-ishft(next(), -1 - int(uniform()*63.0_real64)))
  end do

  write (*, '("END ",I0)') lines

contains

  subroutine real_line(value)
    real(real64), intent(in) :: value
    write (*, '("R ",Z16.16," G10.3[",G10.3,"] F8.4[",F8.4,"] F6.4[",F6.4,"] G24.17[",G24.17, &
               &"] F30.17[",F30.17,"]")') transfer(value, 0_int64), value, value, value, value, value
    lines = lines + 1
  end subroutine real_line

  subroutine integer_line(value)
    integer(int64), intent(in) :: value
    write (*, '("I ",Z16.16," I1[",I1,"] I2[",I2,"] I3[",I3,"] I20[",I20,"]")') &
      value, value, value, value, value
    lines = lines + 1
  end subroutine integer_line

  subroutine both_signs(value)
    real(real64), intent(in) :: value
    call real_line(value)
    call real_line(-value)
  end subroutine both_signs

  ! The value written in `decimal`, its two binary neighbours, and all three negated.
  subroutine around(decimal)
    character(*), intent(in) :: decimal
    real(real64) :: value
    read (decimal, *) value
    call both_signs(value)
    call both_signs(ieee_next_after(value, ieee_value(value, ieee_positive_inf)))
    call both_signs(ieee_next_after(value, -ieee_value(value, ieee_positive_inf)))
  end subroutine around

  ! xorshift64: a fixed sequence from the fixed seed, the same on every machine.
  function next() result(bits)
    integer(int64) :: bits
    state = ieor(state, ishft(state, 13))
    state = ieor(state, ishft(state, -7))
    state = ieor(state, ishft(state, 17))
    bits = state
  end function next

  ! Uniform in [0, 1) from the top 53 bits.
  function uniform() result(u)
    real(real64) :: u
    u = real(ishft(next(), -11), real64)*2.0_real64**(-53)
  end function uniform

end program fields
