#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 that zip packages check their entries with, carried on over
// more bytes as zlib's crc32_z carries it (start from 0). Long runs are
// folded sixteen bytes at a time with carry-less multiplication where the
// processor has it: a large content's check then costs a small part of its
// inflating, where the table walk cost about as much.
namespace Crc32 {

std::uint32_t update(std::uint32_t crc, const char* data, std::size_t size);

} // namespace Crc32
