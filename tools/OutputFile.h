// Writes an output file so that it appears whole or not at all: the bytes
// go to a temporary file beside the target, which is renamed over the
// target only when everything was written and flushed to disk.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

// write gets the open temporary file and returns false on failure (setting
// error). On any failure the temporary file is removed, the target is left
// as it was and error says what went wrong.
bool WriteFileAtomically(const std::filesystem::path& target, const std::function<bool(FILE*, std::string&)>& write,
                         std::string& error);
