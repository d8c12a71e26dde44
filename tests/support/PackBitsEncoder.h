// A PackBits encoder for the files that tests and benchmarks write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// PackBits of one row as a PSD writer packs it: three or more equal bytes
// become a repeat run, everything else literal runs of up to 128 bytes.
inline void PackBitsRow(const std::uint8_t* row, std::size_t length, std::vector<std::uint8_t>& out)
{
    std::size_t i = 0;
    while (i < length) {
        std::size_t repeat = 1;
        while (i + repeat < length && repeat < 128 && row[i + repeat] == row[i])
            ++repeat;
        if (repeat >= 3) {
            out.push_back(static_cast<std::uint8_t>(257 - repeat));
            out.push_back(row[i]);
            i += repeat;
            continue;
        }
        std::size_t literal = 0;
        while (i + literal < length && literal < 128) {
            if (i + literal + 2 < length && row[i + literal] == row[i + literal + 1] &&
                row[i + literal] == row[i + literal + 2])
                break;
            ++literal;
        }
        out.push_back(static_cast<std::uint8_t>(literal - 1));
        out.insert(out.end(), row + i, row + i + literal);
        i += literal;
    }
}
