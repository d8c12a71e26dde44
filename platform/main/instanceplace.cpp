#include "platform/main/instanceplace.h"

#include "platform/core/uniquefd.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string FileNameSafe(const std::string& text)
{
    std::string safe;
    for (const char c : text) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        safe += plain ? c : '_';
    }
    return safe;
}

// ":1.0" and ":1" are the same X server: the screen number is dropped.
std::string WithoutScreen(const std::string& display)
{
    const std::size_t colon = display.rfind(':');
    const std::size_t dot = display.rfind('.');
    if (colon != std::string::npos && dot != std::string::npos && dot > colon)
        return display.substr(0, dot);
    return display;
}

// A long key (a Wayland socket given by path) keeps its start and a hash of
// the rest, so the socket's path stays within the address's limit.
std::string Shortened(const std::string& key)
{
    constexpr std::size_t kLongest = 64;
    if (key.size() <= kLongest)
        return key;
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : key)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return key.substr(0, kLongest - 17) + '-' + hex;
}

// The program's own folder under the temporary folder, made private if this
// start creates it. One that exists already is only checked.
bool MakeOwnFolder(const std::string& path, uid_t uid)
{
    if (::mkdir(path.c_str(), 0700) == 0) {
        // The umask may have taken bits away; the folder is new, and ours.
        UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!folder.IsOpen() || ::fstat(folder.Get(), &info) != 0 || info.st_uid != uid)
            return false;
        ::fchmod(folder.Get(), 0700);
    } else if (errno != EEXIST) {
        return false;
    }
    return IsPrivateFolder(path, uid);
}

std::optional<InstancePlace> PlaceIn(const std::string& folder, const std::string& baseName)
{
    InstancePlace place{folder, folder + '/' + baseName + ".socket", folder + '/' + baseName + ".lock"};
    if (place.strSocketPath.size() >= sizeof(sockaddr_un{}.sun_path))
        return std::nullopt;
    return place;
}

} // namespace

InstanceEnvironment InstanceEnvironment::OfProcess(const std::string& strAppName)
{
    return {strAppName,          Variable("XDG_RUNTIME_DIR"),
            Variable("TMPDIR"),  Variable("WAYLAND_DISPLAY"),
            Variable("DISPLAY"), ::geteuid()};
}

std::string DisplayKey(const std::string& strWaylandDisplay, const std::string& strDisplay)
{
    // Appended piece by piece: g++ 12 at -O3 takes a literal put before a
    // string for overlapping copies.
    std::string key;
    if (!strWaylandDisplay.empty()) {
        key += 'w';
        key += FileNameSafe(strWaylandDisplay);
    }
    if (!strDisplay.empty()) {
        key += key.empty() ? "x" : "-x";
        key += FileNameSafe(WithoutScreen(strDisplay));
    }
    return key.empty() ? "nodisplay" : Shortened(key);
}

bool IsPrivateFolder(const std::string& strPath, uid_t uid)
{
    struct stat info {};
    return !strPath.empty() && ::lstat(strPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
           (info.st_mode & 07777) == 0700;
}

std::optional<InstancePlace> FindInstancePlace(const InstanceEnvironment& env, std::string& strReason)
{
    const std::string baseName = env.strAppName + '-' + DisplayKey(env.strWaylandDisplay, env.strDisplay);
    if (IsPrivateFolder(env.strRuntimeDir, env.uid)) {
        if (auto place = PlaceIn(env.strRuntimeDir, baseName))
            return place;
    }
    std::string temp = env.strTempDir.empty() ? "/tmp" : env.strTempDir;
    while (temp.size() > 1 && temp.back() == '/')
        temp.pop_back();
    const std::string own = temp + '/' + env.strAppName + "-runtime-" + std::to_string(env.uid);
    if (!MakeOwnFolder(own, env.uid)) {
        strReason = own + " is not a private folder of this user";
        return std::nullopt;
    }
    if (auto place = PlaceIn(own, baseName))
        return place;
    strReason = "the socket's path in " + own + " is too long";
    return std::nullopt;
}

} // namespace platform
