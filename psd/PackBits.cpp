#include "psd/PackBits.h"

#include <algorithm>
#include <cstring>

namespace {

// Hands count literal bytes from the reader to store(bytes, n), in as few
// pieces as the reader's blocks allow; false when the stream ends first.
template <typename Store> bool PassLiteral(CStreamReader& reader, std::int64_t count, Store store)
{
    while (count > 0) {
        const BYTE* bytes = nullptr;
        const std::int64_t available = static_cast<std::int64_t>(reader.Peek(bytes));
        if (available == 0)
            return false;
        const std::int64_t take = std::min(count, available);
        store(bytes, take);
        reader.Skip(static_cast<std::size_t>(take));
        count -= take;
    }
    return true;
}

// Stores up to nWanted bytes of the literal bytes still owed; false when the
// stream ends first.
bool TakeLiteral(CStreamReader& reader, std::int64_t& nLeft, BYTE*& pOut, std::int64_t nWanted)
{
    const std::int64_t count = std::min(nLeft, nWanted);
    nLeft -= count;
    if (!reader.Take(pOut, static_cast<std::size_t>(count)))
        return false;
    pOut += count;
    return true;
}

} // namespace

bool ReadPackBitsRun(CStreamReader& reader, PackBitsProgress& run)
{
    run = PackBitsProgress{};
    BYTE header = 0;
    if (!reader.ReadByte(header))
        return false;
    RunFromHeader(header, run);
    return run.nRepeatLeft == 0 || reader.ReadByte(run.nRepeatValue);
}

bool DecodePackBits(CStreamReader& reader, std::int64_t nChannels, std::int64_t nChannelBytes, CSampleScatter& out)
{
    for (std::int64_t channel = 0; channel < nChannels; ++channel) {
        std::int64_t count = 0;
        while (count < nChannelBytes) {
            PackBitsProgress run;
            if (!ReadPackBitsRun(reader, run))
                return false;
            count += run.nLiteralLeft + run.nRepeatLeft;
            if (!PassLiteral(reader, run.nLiteralLeft,
                             [&out](const BYTE* bytes, std::int64_t n) { out.Write(bytes, n); }))
                return false;
            out.Fill(run.nRepeatValue, run.nRepeatLeft);
        }
    }
    return true;
}

bool DecodePackBitsPart(CStreamReader& reader, PackBitsProgress& progress, BYTE* pOut, std::int64_t nCount)
{
    BYTE* const pEnd = pOut + nCount;
    for (;;) {
        if (progress.nLiteralLeft > 0 && !TakeLiteral(reader, progress.nLiteralLeft, pOut, pEnd - pOut))
            return false;
        if (progress.nRepeatLeft > 0) {
            const std::int64_t take = std::min(progress.nRepeatLeft, static_cast<std::int64_t>(pEnd - pOut));
            std::memset(pOut, progress.nRepeatValue, static_cast<std::size_t>(take));
            pOut += take;
            progress.nRepeatLeft -= take;
        }
        if (pOut == pEnd)
            return true;
        // The runs that lie whole in the reader's block and fit the piece,
        // then one run through the reader.
        const BYTE* bytes = nullptr;
        const std::size_t available = reader.Peek(bytes);
        const BYTE* const next =
            TakeBufferedRuns(bytes, bytes + available, [&pOut, pEnd](const PackBitsProgress& run, const BYTE* data) {
                const std::int64_t length = run.nLiteralLeft + run.nRepeatLeft;
                if (pOut == pEnd || pEnd - pOut < length)
                    return false;
                if (run.nRepeatLeft > 0) {
                    std::memset(pOut, run.nRepeatValue, static_cast<std::size_t>(length));
                } else if (pEnd - pOut >= 128 + kRunSlack) {
                    // Whole blocks of 16 bytes: the bytes copied past the run
                    // are overwritten by the runs that follow.
                    for (std::int64_t i = 0; i < length; i += 16)
                        std::memcpy(pOut + i, data + i, 16);
                } else {
                    std::memcpy(pOut, data, static_cast<std::size_t>(length));
                }
                pOut += length;
                return true;
            });
        reader.Skip(static_cast<std::size_t>(next - bytes));
        if (pOut == pEnd)
            return true;
        if (!ReadPackBitsRun(reader, progress))
            return false;
    }
}

namespace {

// Stores a run that the row has room for: a literal's bytes from p, or
// length copies of *p. fast: 16 bytes past the run may be read and
// written (they lie inside the row), so whole blocks of 16 are moved.
inline void StoreRun(const PackBitsProgress& run, const BYTE* p, BYTE* pOut, bool fast)
{
    const auto length = static_cast<std::size_t>(run.nLiteralLeft + run.nRepeatLeft);
    if (run.nRepeatLeft > 0) {
        std::memset(pOut, *p, length);
    } else if (fast) {
        for (std::size_t i = 0; i < length; i += 16)
            std::memcpy(pOut + i, p + i, 16);
    } else {
        std::memcpy(pOut, p, length);
    }
}

} // namespace

bool DecodePackBitsRow(const BYTE* p, const BYTE* pEnd, BYTE* pOut, std::int64_t nWidth)
{
    std::int64_t filled = 0;
    while (filled < nWidth) {
        if (p == pEnd)
            return false;
        PackBitsProgress run;
        RunFromHeader(*p++, run);
        const std::int64_t length = run.nLiteralLeft + run.nRepeatLeft;
        const std::int64_t stored = run.nRepeatLeft > 0 ? 1 : run.nLiteralLeft;
        if (length > nWidth - filled || pEnd - p < stored)
            return false;
        if (pOut != nullptr && length > 0)
            StoreRun(run, p, pOut + filled, nWidth - filled >= length + 16 && pEnd - p >= stored + 16);
        p += stored;
        filled += length;
    }
    for (; p != pEnd; ++p) {
        if (*p != kNoOpHeader)
            return false;
    }
    return true;
}
