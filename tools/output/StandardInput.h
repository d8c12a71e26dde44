// Standard input as a file the load can open: the load reads regular files
// only, so what comes in (a pipe, most often) is copied first into an
// unnamed temporary file, opened again by its name under /proc/self/fd.
#pragma once

#include "platform/core/uniquefd.h"

#include <string>

class StandardInputCopy {
public:
    // Copies everything from fd, the first time only; false, with error
    // set, when it cannot (a terminal is refused rather than waited on).
    bool Make(int fd, std::string& error);
    // The name the copy opens by, once made.
    const std::string& Path() const { return m_strPath; }

private:
    platform::UniqueFd m_copy;
    std::string m_strPath;
};
