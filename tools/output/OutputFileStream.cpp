/*
 * Wraps an ostream in a stdio FILE through fopencookie, so that a callback written for FILE* can
 * feed it.
 */
#include "tools/output/OutputFile.h"

#include <cerrno>
#include <cstring>

namespace {

extern "C" ssize_t WriteToOstream(void* cookie, const char* bytes, std::size_t size)
{
    std::ostream& out = *static_cast<std::ostream*>(cookie);
    out.write(bytes, static_cast<std::streamsize>(size));
    if (!out) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

} // namespace

bool WriteToStream(std::ostream& out, const std::function<bool(FILE*, std::string&)>& write, std::string& error)
{
    cookie_io_functions_t functions{};
    functions.write = WriteToOstream;
    FILE* file = ::fopencookie(&out, "wb", functions);
    if (file == nullptr) {
        error = std::string("cannot write standard output: ") + std::strerror(errno);
        return false;
    }
    bool ok = write(file, error);
    // Closing passes on the bytes stdio still buffers, so a full disk may show only here; when
    // write itself failed, its own error text is kept.
    const bool closed = std::fclose(file) == 0;
    out.flush();
    if (ok && (!closed || !out)) {
        error = "cannot write standard output";
        ok = false;
    }
    return ok;
}
