// A stream over given bytes for calling the reading stages one by one. It is
// a real temporary file, so that seeking past its end behaves as it does for
// the files the viewer opens (a memory stream refuses such seeks).
#pragma once

#include "tests/support/PsdBuilder.h"

#include <cstdio>
#include <memory>

struct StageStreamCloser {
    void operator()(FILE* stream) const { std::fclose(stream); }
};
using StageStream = std::unique_ptr<FILE, StageStreamCloser>;

inline StageStream StreamOf(const Bytes& bytes)
{
    StageStream stream(std::tmpfile());
    if (stream) {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), stream.get());
        std::rewind(stream.get());
    }
    return stream;
}

inline long Position(const StageStream& stream)
{
    return std::ftell(stream.get());
}
