/*
 * Reads the leading decimal number of a page text and rewrites it as four zero-padded digits,
 * refusing letters first and then counts out of range, all before the output buffer is touched.
 */
#include "books/page_count.h"

#include <cstdint>
#include <cstdio>

#include "platform/text/text1252.h"

namespace {

constexpr long MAX_PAGES = 9999;
constexpr long SATURATE = 1000000;  // far beyond any limit, small enough never to overflow

}  // namespace

long Page_Count_Value(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long value = 0;
    // The test precedes the multiplication, so value stops at 9999999 at most (999999 followed by
    // 9), which a 32-bit long holds.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value < SATURATE) value = value * 10 + (*p - '0');
    return negative ? -value : value;
}

PageCountResult Normalise_Page_Count(const char* text, char (&pages)[PAGES_SIZE]) {
    for (const char* p = text; *p != 0; ++p)
        if (ansi_is_alpha(static_cast<uint8_t>(*p))) return PAGES_ALPHABETIC;
    const long value = Page_Count_Value(text);
    if (value > MAX_PAGES) return PAGES_TOO_LARGE;
    if (value < 0) return PAGES_TOO_SMALL;   // a negative count would lower every total
    std::snprintf(pages, PAGES_SIZE, "%04ld", value);
    return PAGES_OK;
}
