// Where one user's viewer on one display waits for later starts: a private
// folder that holds the socket and the start lock. The folder is the
// session's runtime folder when that is safe, else one of the program's own
// under the temporary folder; either is checked before every use.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

struct InstanceEnvironment {
    std::string strAppName;
    std::string strRuntimeDir; // XDG_RUNTIME_DIR, empty when unset
    std::string strTempDir;    // TMPDIR, empty when unset (then /tmp)
    std::string strWaylandDisplay;
    std::string strDisplay;
    uid_t uid = 0;

    // The environment of this process, for the program of the given name.
    static InstanceEnvironment OfProcess(const std::string& strAppName);
};

struct InstancePlace {
    std::string strFolder;
    std::string strSocketPath;
    std::string strLockPath;
};

// The display part of the socket's name, safe as a file name: viewers on
// different displays never meet.
std::string DisplayKey(const std::string& strWaylandDisplay, const std::string& strDisplay);

// True when path names a folder itself (not a symbolic link), owned by uid,
// that nobody else may enter (mode 0700).
bool IsPrivateFolder(const std::string& strPath, uid_t uid);

// The place for this environment, made when needed; nothing, with the reason
// in strReason, when no safe folder can be had.
std::optional<InstancePlace> FindInstancePlace(const InstanceEnvironment& env, std::string& strReason);

} // namespace platform
