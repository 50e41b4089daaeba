#include "formatkit/Crc32.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <zlib.h>

namespace {

std::uint32_t reference(std::uint32_t crc, const std::string& s, std::size_t from, std::size_t size) {
    return std::uint32_t(crc32_z(crc, reinterpret_cast<const Bytef*>(s.data() + from), size));
}

} // namespace

// The folded form gives zlib's CRC at every length around its steps (16 and
// 64 bytes, the 256 bytes it starts at), from any start, carried on over
// runs cut anywhere, and for bytes of every value.
TEST(Crc32, EqualsZlibAtEveryLengthAndCut) {
    std::mt19937 random(117);
    std::string bytes(70000, '\0');
    for (char& c : bytes)
        c = char(random());
    bytes.replace(1000, 600, std::string(600, '\xFF'));
    bytes.replace(3000, 600, std::string(600, '\0'));
    EXPECT_EQ(Crc32::update(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32::update(0, bytes.data(), 0), 0u);
    for (std::size_t size : {1, 15, 63, 64, 65, 255, 256, 257, 271, 319, 320, 321, 1000, 4096, 65536, 69999})
        for (std::size_t from : {0, 1, 7, 999, 2990}) {
            if (from + size <= bytes.size()) {
                EXPECT_EQ(Crc32::update(0, bytes.data() + from, size), reference(0, bytes, from, size))
                    << size << " bytes from " << from;
            }
        }
    for (std::size_t cut : {0, 3, 64, 300, 4097, 50001}) {
        const std::uint32_t first = Crc32::update(0, bytes.data(), cut);
        EXPECT_EQ(Crc32::update(first, bytes.data() + cut, bytes.size() - cut), reference(0, bytes, 0, bytes.size()))
            << "cut at " << cut;
    }
}
