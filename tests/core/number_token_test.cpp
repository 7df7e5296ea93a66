#include "core/number_token.h"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

#include "core/failures.h"

namespace {

const unsigned char* Bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The token's value's bits, or the failure it ends with, fed in two pieces split at `split`.
std::string ReadSplit(const std::string& token, std::size_t split)
{
    NumberToken reader;
    try {
        const unsigned char* begin = Bytes(token);
        const unsigned char* stop = reader.Feed(begin, begin + split);
        if (stop == begin + split)
            stop = reader.Feed(stop, begin + token.size());
        EXPECT_EQ(stop, begin + token.size());
        return std::to_string(std::bit_cast<std::uint64_t>(reader.Value()));
    } catch (const EInOutError& e) {
        return "code " + std::to_string(e.Code());
    } catch (const EOverflow&) {
        return "overflow";
    }
}

// A token read in two pieces, split anywhere, ends exactly as the token read at once: the
// reader keeps its place in the syntax and in the arithmetic between pieces.
TEST(NumberTokenTest, ASplitAnywhereReadsAsTheWholeToken)
{
    const std::string tokens[] = {
        "-1.5e+10",
        "123456789012345678901234567890",
        "9952241897e255",
        ".E-2",
        "-.",
        "1.7976931348623159e308",
        "1e5119",
        "1e-2147483649",
        "1e2e3",
        "1e+",
        "+",
        "1.2.3",
        "1" + std::string(5000, '0') + "e-5000",
        "0." + std::string(300, '3'),
    };
    for (const std::string& token : tokens) {
        SCOPED_TRACE(token.substr(0, 40));
        const std::string whole = ReadSplit(token, token.size());
        for (std::size_t split = 0; split < token.size(); ++split)
            ASSERT_EQ(ReadSplit(token, split), whole) << "split at " << split;
    }
}

TEST(NumberTokenTest, FeedStopsAtTheFirstBlankOrTheEndMarker)
{
    const std::string texts[] = {"12 3", "12\n", "12\x1A", std::string("12\0", 3)};
    for (const std::string& text : texts) {
        NumberToken token;
        EXPECT_EQ(token.Feed(Bytes(text), Bytes(text) + text.size()), Bytes(text) + 2);
        EXPECT_EQ(token.Value(), 12);
    }
}

} // namespace
