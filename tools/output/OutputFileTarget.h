// Finds the file an output name stands for, with the folder it lives in
// held open, so that everything after the check works relative to that
// folder and no component of the path can be swapped in between.
//
// Symbolic links are followed as the kernel's protection of shared folders
// would follow them: in a folder with the sticky bit that everyone may
// write (/tmp, a drop folder), only a link of our own or of the folder's
// owner is followed, and no file is created through a link there that is
// not our own.
#pragma once

#include "platform/core/uniquefd.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

struct OutputTarget {
    platform::UniqueFd folder; // the folder the file is (or will be) in
    std::string strName;       // the file's name in that folder
    std::string strShown;      // the file's path, for messages
    bool bExists = false;      // a regular file is there now
    struct stat status {};     // and this is what it is, when it exists
};

// False, with error set, when the target cannot be written: a folder that
// does not exist, a link that is not followed, a link loop, a target that
// is no regular file.
bool FindOutputTarget(const std::filesystem::path& target, OutputTarget& found, std::string& error);
