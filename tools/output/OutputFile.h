// Writes an output file so that it appears whole or not at all: the bytes
// go to a temporary file beside the target, which is renamed over the
// target only when everything was written and flushed to disk; the folder
// is then synced so that the rename lasts too.
//
// A target that is a symbolic link is written at the file the link leads
// to, so the link stays, except where the link may be another user's trap:
// in a shared folder (sticky, writable by everyone) only links of our own
// or of the folder's owner are followed (tools/output/OutputFileTarget.h). A file
// of our own that is replaced keeps its permission bits and its group
// where the process may set it; another user's file is replaced by a file
// with a new file's mode. Hard links to a replaced file keep the old
// contents, since a rename gives the name a new file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

// write gets the open temporary file and returns false on failure (setting
// error). On any failure the temporary file is removed, the target is left
// as it was and error says what went wrong.
bool WriteFileAtomically(const std::filesystem::path& target, const std::function<bool(FILE*, std::string&)>& write,
                         std::string& error);

// The name the temporary file for target gets: hidden, the target's name
// cut short where needed to keep within the system's name length limit,
// and a random part of the given length.
std::string TemporaryNameFor(const std::string& targetName, const std::string& randomPart);

// Hands write a stream whose bytes go to out (standard output, for an
// output named "-"); false, with error set, when write or out failed.
bool WriteToStream(std::ostream& out, const std::function<bool(FILE*, std::string&)>& write, std::string& error);
