// tests/fuzz/number_fuzz.cpp -- the whole-number reader against a plain reference: the
// input is one token, and both forms (32-bit and wrapped) must agree with the reference.
#include <string_view>

#include "formats/number.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The reference: sign, "$" for hexadecimal, then at least one digit of the base and
// nothing else. magnitude is exact while `exact`; low is the magnitude modulo 2^64.
struct Reference {
    bool valid = false;
    bool negative = false;
    bool exact = true;
    uint64_t magnitude = 0;
    uint64_t low = 0;
};

Reference ReferenceParse(std::string_view text) {
    Reference r;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) r.negative = text[i++] == '-';
    unsigned base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size()) return r;
    size_t significant = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        else return r;
        r.low = r.low * base + digit;
        if (significant > 0 || digit != 0) ++significant;
        if (significant > (base == 10 ? 18u : 15u)) r.exact = false;   // beyond 2^56: surely large
        if (r.exact) r.magnitude = r.magnitude * base + digit;
    }
    r.valid = true;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Reference r = ReferenceParse(text);

    int32_t value = 12345;
    const bool parsed = ParseWholeNumber(text, value);
    const bool fits = r.valid && r.exact && (r.negative ? r.magnitude <= 0x80000000ull : r.magnitude <= 0x7FFFFFFFull);
    FUZZ_CHECK(parsed == fits);
    if (parsed) {
        const int64_t expected = r.negative ? -int64_t(r.magnitude) : int64_t(r.magnitude);
        FUZZ_CHECK(int64_t(value) == expected);
    } else {
        FUZZ_CHECK(value == 12345);   // a refused token leaves the value alone
    }

    uint32_t wrapped = 0;
    FUZZ_CHECK(ParseWholeNumberWrapped(text, wrapped) == r.valid);
    if (r.valid) {
        const uint32_t low = uint32_t(r.negative ? 0 - r.low : r.low);
        FUZZ_CHECK(wrapped == low);
    }
    return 0;
}
