// The same results on every processor and with either extended type: digests of the reader's
// values over each class of token, of the search over random lists and of the number text over
// values of each kind, a million cases or more each, against the digests that the x87 gives.
// The inputs come from a fixed seed with nothing but integer arithmetic, so they are the same
// everywhere. A digest that differs means some result differs; the test prints every digest, so
// that runs on two processors can also be compared directly.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/failures.h"
#include "core/number_text.h"
#include "core/number_token.h"
#include "core/run_search.h"

namespace {

// FNV-1a over 64-bit words.
class Digest
{
  public:
    void Add(std::uint64_t word)
    {
        for (int i = 0; i < 8; ++i, word >>= 8)
            state_ = (state_ ^ (word & 0xFF)) * 0x100000001B3;
    }
    void Add(const std::string& text)
    {
        for (const char c : text)
            Add(static_cast<std::uint64_t>(static_cast<unsigned char>(c)));
    }
    std::uint64_t Value() const { return state_; }

  private:
    std::uint64_t state_ = 0xCBF29CE484222325;
};

class Source
{
  public:
    explicit Source(std::uint64_t seed) : random_(seed) {}
    std::uint64_t Below(std::uint64_t n) { return random_() % n; }
    std::uint64_t Bits() { return random_(); }

    std::string Digits(int count)
    {
        std::string digits;
        for (int i = 0; i < count; ++i)
            digits += static_cast<char>('0' + Below(10));
        return digits;
    }

  private:
    std::mt19937_64 random_;
};

// The reader's value of one valid token.
double Read(const std::string& text)
{
    NumberToken token;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    token.Feed(bytes, bytes + text.size());
    return token.Value();
}

// The digits with a point somewhere among them, or before or after them.
std::string WithPoint(Source& source, const std::string& digits)
{
    const std::size_t at = source.Below(digits.size() + 1);
    return digits.substr(0, at) + "." + digits.substr(at);
}

// A token of one class: short decimals, long ones (18 to 40 digits), next to the double maximum,
// next to and below the smallest double, and exponents anywhere up to the extended range.
std::string Token(Source& source, int kind)
{
    // One draw per statement: the order of the draws must not depend on the compiler.
    const std::string sign = source.Below(2) ? "-" : "";
    std::string digits;
    int exponent = 0;
    switch (kind) {
    case 0: // up to 17 digits, a point somewhere, a small exponent
        digits = WithPoint(source, source.Digits(1 + static_cast<int>(source.Below(17))));
        exponent = static_cast<int>(source.Below(60)) - 30;
        break;
    case 1: // 18 to 40 digits
        digits = WithPoint(source, source.Digits(18 + static_cast<int>(source.Below(23))));
        exponent = static_cast<int>(source.Below(80)) - 40;
        break;
    case 2: // next to the double maximum, some beyond it
        digits = "1.797693134862315";
        digits += source.Digits(1 + static_cast<int>(source.Below(20)));
        exponent = 308;
        break;
    case 3: // the subnormal doubles and below them
        digits = ".";
        digits += source.Digits(1 + static_cast<int>(source.Below(25)));
        exponent = -300 - static_cast<int>(source.Below(60));
        break;
    default: // anywhere in the extended range
        digits = source.Digits(1 + static_cast<int>(source.Below(30)));
        exponent = static_cast<int>(source.Below(10240)) - 5120;
        break;
    }
    return sign + digits + "e" + std::to_string(exponent);
}

std::uint64_t ReaderDigest(int kind, int cases)
{
    Source source(1000 + static_cast<std::uint64_t>(kind));
    Digest digest;
    for (int i = 0; i < cases; ++i) {
        try {
            digest.Add(std::bit_cast<std::uint64_t>(Read(Token(source, kind))));
        } catch (const EOverflow&) {
            digest.Add(1);
        }
    }
    return digest.Value();
}

// A value for a list: Fill's whole numbers, 17-digit decimals of one scale, values of all 53
// bits and any scale, and values next to the double maximum.
double ListValue(Source& source, int kind)
{
    switch (kind) {
    case 0:
        return static_cast<double>(static_cast<int>(source.Below(2000)) - 1000);
    case 1: {
        std::string text = source.Below(2) ? "-" : "+";
        text += source.Digits(17);
        return Read(text + "e-16");
    }
    case 2: {
        const std::uint64_t bits = source.Bits();
        const std::uint64_t field = 1023 - 60 + source.Below(120);
        return std::bit_cast<double>((bits & 0x800FFFFFFFFFFFFF) | field << 52);
    }
    default:
        return std::bit_cast<double>((source.Bits() & 0x800FFFFFFFFFFFFF) | std::uint64_t{2046}
                                                                                << 52);
    }
}

std::uint64_t SearchDigest(int lists)
{
    Source source(2000);
    Digest digest;
    auto numbers = std::make_unique<TNumberArray>();
    for (int i = 0; i < lists; ++i) {
        const int count = 2 + static_cast<int>(source.Below(32));
        const int kind = static_cast<int>(source.Below(4));
        for (int k = 0; k < count; ++k)
            (*numbers)[k] = ListValue(source, kind);
        int start = 0, finish = 0;
        try {
            digest.Add(std::bit_cast<std::uint64_t>(
                FindClosestRun(*numbers, 0, count - 1, start, finish, [] {})));
            digest.Add(static_cast<std::uint64_t>(start) << 32 |
                       static_cast<std::uint32_t>(finish));
        } catch (const EOverflow&) {
            digest.Add(1);
        }
    }
    return digest.Value();
}

// Values of all bits, Fill's whole numbers, and decimals of 16 digits ending in 5 or just off
// that, where both roundings of the text meet.
std::uint64_t TextDigest(int cases)
{
    Source source(3000);
    Digest digest;
    for (int i = 0; i < cases; ++i) {
        double value = 0;
        switch (i % 3) {
        case 0:
            value = std::bit_cast<double>(source.Bits());
            break;
        case 1:
            value = ListValue(source, 0);
            break;
        default: {
            const char* const tails[] = {"5", "4999", "49951", "50001"};
            std::string text = source.Digits(1);
            text += ".";
            text += source.Digits(14);
            text += tails[source.Below(4)];
            value = Read(text + "e" + std::to_string(static_cast<int>(source.Below(600)) - 300));
        }
        }
        digest.Add(NumberText(value));
    }
    return digest.Value();
}

void Print(const char* what, std::uint64_t digest)
{
    std::printf("%-28s %016llx\n", what, static_cast<unsigned long long>(digest));
}

TEST(SameBitsTest, ReaderValuesOfEveryTokenClass)
{
    const char* const names[] = {"short tokens", "long tokens", "near the double maximum",
                                 "subnormal and below", "whole extended range"};
    const std::uint64_t expected[] = {0xDE2F87BE86E4C489, 0x45F266B49B9968A7, 0x14BA968F40659B07,
                                      0x5C0A0EDCD2BF2B9A, 0xD6A45A1CEA3FA499};
    for (int kind = 0; kind < 5; ++kind) {
        const std::uint64_t digest = ReaderDigest(kind, 1000000);
        Print(names[kind], digest);
        EXPECT_EQ(digest, expected[kind]) << names[kind];
    }
}

TEST(SameBitsTest, SearchOverRandomLists)
{
    const std::uint64_t digest = SearchDigest(1000000);
    Print("search", digest);
    EXPECT_EQ(digest, 0x76E4A16E9070BB5Du);
}

TEST(SameBitsTest, NumberTexts)
{
    const std::uint64_t digest = TextDigest(1200000);
    Print("number text", digest);
    EXPECT_EQ(digest, 0x8BE9ABA8C8145CA7u);
}

} // namespace
