#pragma once

// Passes over large byte texts sixteen bytes at a time (the lines of a statement are short: a
// library search per line costs more than the line). SSE2 is part of every x86-64 processor;
// elsewhere the same results come a byte at a time.
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallyfox::bytescan {

#if defined(__SSE2__)
// Adds up the bytes marked (0xff) in sixteen-byte masks that `mark` makes of [p, end), sixteen
// at a time, and returns where it stopped. The marks are counted in sixteen byte-wide counters
// (a mark is -1, so subtracting it adds one), added into the total before a counter can
// overflow; the processor has no cheap bit count without options this build does not assume.
template <typename Mark>
const char* countMarked(const char* p, const char* end, std::size_t& total, Mark mark)
{
    while (end - p >= 16) {
        __m128i counters = _mm_setzero_si128();
        for (int round = 0; round < 255 && end - p >= 16; ++round, p += 16)
            counters = _mm_sub_epi8(counters, mark(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        total +=
            std::size_t(_mm_cvtsi128_si32(sums)) + std::size_t(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    return p;
}
#endif

// How many bytes of [p, end) are `byte`.
inline std::size_t count(const char* p, const char* end, char byte)
{
    std::size_t found = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(byte);
    p = countMarked(p, end, found, [&](__m128i chunk) { return _mm_cmpeq_epi8(chunk, wanted); });
#endif
    for (; p < end; ++p)
        found += *p == byte;
    return found;
}

// Calls `found` with a pointer to each `byte` in [p, end), in order.
template <typename Found> void forEach(const char* p, const char* end, char byte, Found found)
{
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(byte);
    for (; end - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        for (unsigned bits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted))); bits;
             bits &= bits - 1)
            found(p + std::countr_zero(bits));
    }
#endif
    for (; p < end; ++p) {
        if (*p == byte)
            found(p);
    }
}

// How many bytes of [p, end) are control characters no text holds: below 0x20 but tab, line
// feed, form feed and carriage return, and DEL.
inline std::size_t countStrayControls(const char* p, const char* end)
{
    std::size_t found = 0;
#if defined(__SSE2__)
    const __m128i highestControl = _mm_set1_epi8(0x1f);
    const __m128i del = _mm_set1_epi8(0x7f);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i formFeed = _mm_set1_epi8('\f');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    p = countMarked(p, end, found, [&](__m128i chunk) {
        // Unsigned "at most 0x1f": the smaller of the byte and 0x1f is the byte itself.
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(chunk, highestControl), chunk);
        const __m128i allowed = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(chunk, tab), _mm_cmpeq_epi8(chunk, lineFeed)),
            _mm_or_si128(_mm_cmpeq_epi8(chunk, formFeed), _mm_cmpeq_epi8(chunk, carriageReturn)));
        return _mm_or_si128(_mm_andnot_si128(allowed, low), _mm_cmpeq_epi8(chunk, del));
    });
#endif
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        found += (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || c == 0x7f;
    }
    return found;
}

} // namespace tallyfox::bytescan
