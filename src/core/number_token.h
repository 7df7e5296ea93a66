#pragma once

#include <cstdint>

#include "core/extended.h"

// One number of a number file: the bytes of its token, taken in pieces as they are read, to a
// value or a failure. The token is never held whole, so it may be of any length:
// [sign] digits* ["." digits*] [("E"|"e") [sign] digits+], not empty after the sign.
// The value is worked out in the extended format and rounded to a double once.
class NumberToken
{
  public:
    // Takes token bytes from [next, end) and returns the first byte after them (a blank or the end
    // marker), or end when the token may go on. Fails with EInOutError 106 at once on a byte the
    // syntax does not allow.
    const unsigned char* Feed(const unsigned char* next, const unsigned char* end);

    // The value of the complete token, rounded to a double. Fails with EInOutError 106 when the
    // token stops short of the syntax, and with EOverflow beyond the double range.
    double Value() const;

  private:
    // Where the token stands, in the order of the syntax.
    enum class Stage { Start, Sign, Integer, Fraction, ExponentMark, ExponentSign, Exponent };

    // v := v * 10 + digit in the extended format, rounding at each operation. The value is kept
    // as an exact integer while it fits in 64 bits, where the extended steps are exact too. A
    // digit that would take the value beyond the extended range is not taken in, nor is any digit
    // after it.
    class Mantissa
    {
      public:
        // False when the digit was not taken in.
        bool AddDigit(unsigned digit);
        bool IsZero() const { return !extended_ && exact_ == 0; }
        // Exact as a 64-bit integer; otherwise an extended value.
        bool IsExact() const { return !extended_; }
        std::uint64_t Exact() const { return exact_; }
        Extended Value() const { return extended_ ? value_ : Extended(exact_); }

      private:
        std::uint64_t exact_ = 0;
        Extended value_{};
        bool extended_ = false;
        bool full_ = false;
    };

    const unsigned char* Digits(const unsigned char* next, const unsigned char* end);
    double Magnitude() const;
    std::int64_t DecimalExponent() const;

    Stage stage_ = Stage::Start;
    bool negative_ = false;
    bool exponentNegative_ = false;
    Mantissa mantissa_;
    std::int64_t fractionDigits_ = 0;
    std::int64_t integerDigitsLeft_ = 0;
    std::int64_t exponent_ = 0;
};
