#include "psd/PackBits.h"

#include <algorithm>

bool DecodePackBits(CStreamReader& reader, std::int64_t nChannels, std::int64_t nChannelBytes, CSampleScatter& out)
{
    for (std::int64_t channel = 0; channel < nChannels; ++channel) {
        std::int64_t count = 0;
        while (count < nChannelBytes) {
            BYTE header = 0;
            if (!reader.ReadByte(header))
                return false;
            if (header < 128) {
                // A literal run of header + 1 bytes.
                std::int64_t remaining = header + 1;
                count += remaining;
                while (remaining > 0) {
                    const BYTE* bytes = nullptr;
                    const std::int64_t available = static_cast<std::int64_t>(reader.Peek(bytes));
                    if (available == 0)
                        return false;
                    const std::int64_t take = std::min(remaining, available);
                    out.Write(bytes, take);
                    reader.Skip(static_cast<std::size_t>(take));
                    remaining -= take;
                }
            } else if (header > 128) {
                // 257 - header copies of the next byte; 128 is no run at all.
                BYTE value = 0;
                if (!reader.ReadByte(value))
                    return false;
                const std::int64_t length = 257 - header;
                count += length;
                out.Fill(value, length);
            }
        }
    }
    return true;
}
