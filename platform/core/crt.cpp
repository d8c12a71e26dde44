#include "platform/core/crt.h"

#include "platform/core/waitingread.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t kKeptByteBase = 0xDC00;

constexpr bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at text[at] and the code
// point it encodes, or 0 when none starts there: no overlong forms, no
// surrogates, nothing above U+10FFFF.
std::size_t SequenceAt(std::string_view text, std::size_t at, char32_t& code)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        code = lead & 0x1F;
        length = 2;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        code = lead & 0x0F;
        length = 3;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        code = lead & 0x07;
        length = 4;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if (!IsContinuation(next))
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void AppendUtf8(char32_t code, std::string& out)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The open(2) flags and the fdopen mode of an fopen mode.
struct OpenMode {
    int nFlags = 0;
    const char* pszStreamMode = nullptr;
};

bool ParseMode(LPCWSTR mode, OpenMode& parsed)
{
    int access = 0;
    switch (mode[0]) {
    case u'r': access = 0; break;
    case u'w': access = O_CREAT | O_TRUNC; break;
    case u'a': access = O_CREAT | O_APPEND; break;
    default: return false;
    }
    bool update = false;
    bool exclusive = false;
    for (LPCWSTR p = mode + 1; *p != 0; ++p) {
        if (*p == u'+')
            update = true;
        else if (*p == u'x' && mode[0] == u'w')
            exclusive = true;
        else if (*p != u'b' && *p != u't')
            return false;
    }
    static constexpr const char* kStreamModes[3][2] = {{"r", "r+"}, {"w", "w+"}, {"a", "a+"}};
    const int row = mode[0] == u'r' ? 0 : mode[0] == u'w' ? 1 : 2;
    parsed.pszStreamMode = kStreamModes[row][update ? 1 : 0];
    parsed.nFlags = access | (update ? O_RDWR : mode[0] == u'r' ? O_RDONLY : O_WRONLY) | (exclusive ? O_EXCL : 0);
    return true;
}

// EISDIR for a folder, ENXIO for anything else that is not a regular file.
int RefusalOf(mode_t type)
{
    if (S_ISREG(type))
        return 0;
    return S_ISDIR(type) ? EISDIR : ENXIO;
}

FILE* Refuse(int fd, int error)
{
    if (fd >= 0)
        ::close(fd);
    errno = error;
    return nullptr;
}

} // namespace

namespace platform {

bool Utf8ToUtf16(std::string_view text, std::u16string& out)
{
    out.clear();
    out.reserve(text.size());
    bool valid = true;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = SequenceAt(text, i, code);
        if (length == 0) {
            // Only bytes 0x80..0xFF can fail to start a sequence.
            out.push_back(static_cast<char16_t>(kKeptByteBase + static_cast<unsigned char>(text[i])));
            valid = false;
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return valid;
}

bool Utf16ToUtf8(std::u16string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    bool keptBytes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                out.clear();
                return false;
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            if (code < kKeptByteBase + 0x80) {
                out.clear();
                return false;
            }
            out.push_back(static_cast<char>(code - kKeptByteBase));
            keptBytes = true;
            continue;
        }
        AppendUtf8(code, out);
    }
    // Kept bytes side by side can spell a character (U+DCC3 U+DCA9 gives
    // C3 A9, which reads back as U+00E9); such a text has no bytes of its own.
    if (keptBytes) {
        std::u16string back;
        Utf8ToUtf16(out, back);
        if (back != text) {
            out.clear();
            return false;
        }
    }
    return true;
}

std::string OpenFailureReason(int nErrno)
{
    // The system's text for ENXIO, "No such device or address", would send
    // the user looking for a missing file.
    if (nErrno == ENXIO)
        return "Not a regular file (a pipe, a socket or a device)";
    // The system's words, "Connection timed out", speak of a network.
    if (nErrno == ETIMEDOUT) {
        std::string reason = "The file gave no data for ";
        reason += std::to_string(kReadStallLimit.count() / 1000);
        reason += " seconds";
        return reason;
    }
    return std::strerror(nErrno);
}

} // namespace platform

FILE* _wfopen(LPCWSTR path, LPCWSTR mode)
{
    OpenMode parsed;
    std::string narrowPath;
    if (path == nullptr || mode == nullptr || !ParseMode(mode, parsed) || !platform::Utf16ToUtf8(path, narrowPath)) {
        errno = EINVAL;
        return nullptr;
    }
    // A look at the path first, so that a FIFO or a device is not even
    // opened in the usual case (opening one can have effects of its own);
    // the open descriptor's own type below is what decides.
    struct stat info {};
    if (::stat(narrowPath.c_str(), &info) == 0 && RefusalOf(info.st_mode) != 0)
        return Refuse(-1, RefusalOf(info.st_mode));

    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = ::open(narrowPath.c_str(), parsed.nFlags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return nullptr;
    if (::fstat(fd, &info) != 0)
        return Refuse(fd, errno);
    if (const int refusal = RefusalOf(info.st_mode); refusal != 0)
        return Refuse(fd, refusal);
    // A regular file elsewhere than on a plain file system can have reads
    // that wait for data (a tracing pipe, a virtual file system's file): read
    // only, it gets a stream whose reads wait a bounded time, so that it
    // cannot hold the reader for ever.
    if (parsed.nFlags == O_RDONLY && !platform::ReadsNeverWait(fd))
        return platform::OpenWaitingReadStream(fd, platform::kReadStallLimit);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Refuse(fd, errno);
    FILE* stream = ::fdopen(fd, parsed.pszStreamMode);
    if (stream == nullptr)
        return Refuse(fd, errno);
    return stream;
}
