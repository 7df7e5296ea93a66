// The bits of a double, and a byte that picks the decimal symbol: WriteNumberText gives the text
// of the exact digit-string rule, in no more than MaxNumberTextBytes.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/number_text.h"
#include "core/number_text_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < sizeof(double))
        return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    // Symbols of one to four UTF-8 bytes.
    const char32_t symbols[] = {U'.', U',', U'\u066B', U'\U0001D7CE'};
    SetDecimalSymbol(std::u32string(1, symbols[size > sizeof value ? data[sizeof value] % 4 : 0]));
    // Exactly the bound on the heap, so that a byte written beyond it is caught.
    const auto text = std::make_unique<char[]>(MaxNumberTextBytes);
    char* const end = WriteNumberText(value, text.get());
    if (end < text.get() || end > text.get() + MaxNumberTextBytes)
        std::abort();
    if (std::string(text.get(), end) != ReferenceText(value))
        std::abort();
    return 0;
}
