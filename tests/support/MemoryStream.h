// A C stream holding the given bytes, positioned at the start; closed when
// the object goes away.
#pragma once

#include "tests/support/PsdBuilder.h"

#include <cstdio>

class MemoryStream {
public:
    explicit MemoryStream(const Bytes& bytes) : m_stream(std::tmpfile())
    {
        if (m_stream != nullptr && !bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), m_stream);
        if (m_stream != nullptr)
            std::rewind(m_stream);
    }
    ~MemoryStream()
    {
        if (m_stream != nullptr)
            std::fclose(m_stream);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    FILE* Get() const { return m_stream; }
    long Position() const { return std::ftell(m_stream); }

private:
    FILE* m_stream;
};
