#include "psd/PackBits.h"

#include <algorithm>
#include <cstring>

bool DecodePackBits(CStreamReader& reader, std::int64_t nChannels, std::int64_t nChannelBytes, CSampleScatter* pOut)
{
    for (std::int64_t channel = 0; channel < nChannels; ++channel) {
        std::int64_t count = 0;
        while (count < nChannelBytes) {
            std::uint8_t header = 0;
            if (!reader.ReadByte(header))
                return false;
            const PackBitsRun run = RunFromHeader(header);
            count += run.nLiteral + run.nRepeat;
            if (run.nRepeat > 0) {
                std::uint8_t value = 0;
                if (!reader.ReadByte(value))
                    return false;
                if (pOut != nullptr)
                    pOut->Fill(value, run.nRepeat);
                continue;
            }
            // A literal's bytes, in as few pieces as the reader's blocks allow.
            for (std::int64_t left = run.nLiteral; left > 0;) {
                const std::uint8_t* bytes = nullptr;
                const std::int64_t take = std::min(left, static_cast<std::int64_t>(reader.Peek(bytes)));
                if (take == 0)
                    return false;
                if (pOut != nullptr)
                    pOut->Write(bytes, take);
                reader.Skip(static_cast<std::size_t>(take));
                left -= take;
            }
        }
    }
    return true;
}

namespace {

// Stores a run that the row has room for: a literal's bytes from p, or
// length copies of *p. fast: 16 bytes past the run may be read and
// written (they lie inside the row), so whole blocks of 16 are moved.
inline void StoreRun(const PackBitsRun& run, const std::uint8_t* p, std::uint8_t* pOut, std::int64_t nLength, bool fast)
{
    const auto length = static_cast<std::size_t>(nLength);
    if (run.nRepeat > 0) {
        std::memset(pOut, *p, length);
    } else if (fast) {
        for (std::size_t i = 0; i < length; i += 16)
            std::memcpy(pOut + i, p + i, 16);
    } else {
        std::memcpy(pOut, p, length);
    }
}

} // namespace

bool DecodePackBitsRow(const std::uint8_t* p, const std::uint8_t* pEnd, std::uint8_t* pOut, std::int64_t nWidth)
{
    std::int64_t filled = 0;
    bool exact = true;
    while (filled < nWidth && p != pEnd) {
        const PackBitsRun run = RunFromHeader(*p++);
        std::int64_t length = run.nLiteral + run.nRepeat;
        std::int64_t stored = run.nRepeat > 0 ? 1 : run.nLiteral;
        if (pEnd - p < stored) {
            // Cut off by the row's end: a literal keeps what is there.
            exact = false;
            if (run.nRepeat > 0)
                break;
            stored = pEnd - p;
            length = stored;
        }
        if (length > nWidth - filled) {
            exact = false;
            length = nWidth - filled;
        }
        if (pOut != nullptr && length > 0)
            StoreRun(run, p, pOut + filled, length, nWidth - filled >= length + 16 && pEnd - p >= stored + 16);
        p += stored;
        filled += length;
    }
    if (filled < nWidth) {
        exact = false;
        if (pOut != nullptr)
            std::memset(pOut + filled, 0, static_cast<std::size_t>(nWidth - filled));
    }
    for (; exact && p != pEnd; ++p) {
        if (*p != kNoOpHeader)
            exact = false;
    }
    return exact;
}
