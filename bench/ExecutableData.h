// Data for the benchmarks that compresses as programs do: this machine's own
// programs and libraries, and whole-buffer bzip2 compression as the stored
// records hold it. Benchmark code only; single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using ByteVector = std::vector<std::uint8_t>;

// Exactly size bytes of the ELF programs and libraries below /usr/bin and
// /usr/lib, concatenated in path order; fewer when the machine has fewer. On
// Windows (under Wine, which follows the links of those folders, some of them
// in loops) the same bytes come from the file that the environment variable
// VYR_BENCH_DATA names, which scripts/bench-windows.sh writes.
ByteVector CollectExecutableData(std::size_t size);

// One bzip2 stream of content (block size 9, work factor 30).
ByteVector CompressChunk(std::span<const std::uint8_t> content);
