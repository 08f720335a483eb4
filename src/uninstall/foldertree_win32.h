#pragma once
// The forced deletion of a folder tree on Windows. Each entry is opened without following a reparse
// point and decided on that handle (and, since Wine follows host links regardless, on its name too);
// folders stay open without delete sharing while their entries go, so nobody can swap them for a
// junction or link half-way.

#include "treepath.h"

#include <string>
#include <vector>

namespace horavia::uninstall {

// Removes `path` with all it holds; a path the rules refuse, a protected folder or one above it is left
// alone; a listed name that would lead out of its folder (a separator, a colon, "." or "..") is passed
// over. When `path` is itself a link or junction, only the link goes. Returns whether the folder is gone.
bool deleteFolderTreeWin32(const std::string& path, const TreeEntryHook& beforeEntry = {});

} // namespace horavia::uninstall
