/*
 * Lists the entries of a folder whose names fit a wildcard, using the C library's directory
 * stream. FindFirstFileW splits the path, opens the folder and returns a heap-allocated FindState
 * as the handle; FindNextFileW reads on from where that stream stands. Both fill the caller's data
 * through NextMatch. Running out of matches in FindNextFileW leaves the handle open, so FindClose
 * must still be called, once.
 */
#include "platform/core/findfile.h"

#include "platform/core/crt.h"

#include <cerrno>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace {

struct FindState {
    DIR* pFolder = nullptr;
    std::string strFolder;
    std::u16string strPattern;
};

// Folds ASCII letters only, so É and é stay different.
char16_t Folded(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// * for any run, ? for one unit; iterative, with one point to come back
// to, so a crafted pattern cannot take exponential time.
bool Matches(std::u16string_view pattern, std::u16string_view name)
{
    // On a mismatch the last star takes one more unit and matching restarts behind it. With *ab
    // against aab, the first a matches, b fails on the second a, resume goes from 0 to 1, and ab
    // then fits.
    std::size_t p = 0, n = 0, star = std::u16string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || Folded(pattern[p]) == Folded(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over stand for empty runs, so a* fits a.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// The next entry that matches, into data; false at the end.
bool NextMatch(FindState& state, WIN32_FIND_DATAW* data)
{
    while (dirent* entry = ::readdir(state.pFolder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::u16string wide;
        platform::Utf8ToUtf16(name, wide);
        if (wide.size() >= static_cast<std::size_t>(MAX_PATH) || !Matches(state.strPattern, wide))
            continue;
        // Looked at without following a link's target type blindly: stat
        // follows it, as opening the file would.
        struct stat info {};
        const std::string path = state.strFolder + "/" + name;
        // When stat fails, as for a dangling link, the entry is still listed, as a normal file of
        // size 0.
        const bool known = ::stat(path.c_str(), &info) == 0;
        *data = WIN32_FIND_DATAW{};
        data->dwFileAttributes = known && S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        const auto size = known ? static_cast<unsigned long long>(info.st_size) : 0ULL;
        // A size of 5368709120 bytes gives high 1 and low 1073741824.
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(size);
        // copy writes no terminator; the cleared array and the length limit of 259 units leave a
        // zero at the end.
        wide.copy(data->cFileName, wide.size());
        return true;
    }
    return false;
}

} // namespace

HANDLE FindFirstFileW(LPCWSTR lpFileName, WIN32_FIND_DATAW* lpFindFileData)
{
    if (lpFileName == nullptr || lpFindFileData == nullptr)
        return INVALID_HANDLE_VALUE;
    const std::u16string_view path(lpFileName);
    const std::size_t slash = path.find_last_of(u'/');
    auto* state = new FindState;
    state->strPattern = std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
    const std::u16string_view folder =
        slash == std::u16string_view::npos ? std::u16string_view(u".") : path.substr(0, slash == 0 ? 1 : slash);
    if (!platform::Utf16ToUtf8(folder, state->strFolder) ||
        (state->pFolder = ::opendir(state->strFolder.c_str())) == nullptr) {
        // No stream is open yet, so the state is deleted directly and not through FindClose, which
        // would call closedir.
        delete state;
        return INVALID_HANDLE_VALUE;
    }
    if (!NextMatch(*state, lpFindFileData)) {
        FindClose(state);
        return INVALID_HANDLE_VALUE;
    }
    return state;
}

BOOL FindNextFileW(HANDLE hFindFile, WIN32_FIND_DATAW* lpFindFileData)
{
    if (hFindFile == nullptr || hFindFile == INVALID_HANDLE_VALUE || lpFindFileData == nullptr)
        return FALSE;
    return NextMatch(*static_cast<FindState*>(hFindFile), lpFindFileData) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE hFindFile)
{
    if (hFindFile == nullptr || hFindFile == INVALID_HANDLE_VALUE)
        return FALSE;
    auto* state = static_cast<FindState*>(hFindFile);
    ::closedir(state->pFolder);
    delete state;
    return TRUE;
}
