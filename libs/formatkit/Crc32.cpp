#include "formatkit/Crc32.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define FORMATKIT_CRC_FOLD 1
#endif

namespace {

std::uint32_t byTable(std::uint32_t crc, const char* data, std::size_t size) {
    return std::uint32_t(crc32_z(crc, reinterpret_cast<const Bytef*>(data), z_size_t(size)));
}

#if FORMATKIT_CRC_FOLD
#define FORMATKIT_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

FORMATKIT_FOLD_TARGET inline __m128i load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// One lane carried `k`'s distance on and `next` added.
FORMATKIT_FOLD_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Folds `size` bytes (at least 64, a multiple of 16) into the register form
// of the CRC `state` (the inverted CRC), by the reflected constants of the
// polynomial: x^(32*k) mod P for the fold distances 512 and 128 bits, then a
// Barrett reduction to 32 bits.
FORMATKIT_FOLD_TARGET std::uint32_t folded(std::uint32_t state, const char* data, std::size_t size) {
    alignas(16) static const std::uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const std::uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const std::uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const std::uint64_t poly[] = {0x01db710641, 0x01f7011641};
    __m128i x1 = load(data), x2 = load(data + 16), x3 = load(data + 32), x4 = load(data + 48);
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(state)));
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    data += 64;
    size -= 64;
    // Four lanes, 64 bytes a step.
    for (; size >= 64; data += 64, size -= 64) {
        x1 = fold(x1, k, load(data));
        x2 = fold(x2, k, load(data + 16));
        x3 = fold(x3, k, load(data + 32));
        x4 = fold(x4, k, load(data + 48));
    }
    // The four lanes into one, then the rest sixteen bytes a step.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = fold(x1, k, x2);
    x1 = fold(x1, k, x3);
    x1 = fold(x1, k, x4);
    for (; size >= 16; data += 16, size -= 16)
        x1 = fold(x1, k, load(data));
    // 128 bits to 64, then to 32 by Barrett's reduction.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), x2);
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10), low32);
    x2 = _mm_clmulepi64_si128(x2, k, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return std::uint32_t(_mm_extract_epi32(x1, 1));
}

bool canFold() {
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}
#endif

} // namespace

namespace Crc32 {

std::uint32_t update(std::uint32_t crc, const char* data, std::size_t size) {
#if FORMATKIT_CRC_FOLD
    // Short runs are not worth the set-up.
    if (size >= 256 && canFold()) {
        const std::size_t bulk = size & ~std::size_t(15);
        crc = ~folded(~crc, data, bulk);
        data += bulk;
        size -= bulk;
    }
#endif
    return size > 0 ? byTable(crc, data, size) : crc;
}

} // namespace Crc32
