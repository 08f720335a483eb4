#pragma once
// The forced deletion of a folder tree on POSIX systems. Every decision is taken on what is opened:
// folders are opened without following links and their entries are reached relative to the opened
// folder, so a folder swapped for a link while the deletion runs is never followed.

#include "treepath.h"

#include <string>
#include <vector>

namespace horavia::uninstall {

// Folders that are never removed as a whole, nor anything that holds one of them.
std::vector<std::string> wellKnownFoldersPosix();

// Removes `path` with all it holds; a path the rules refuse, a well-known folder or one above it is left
// alone. When `path` is itself a link, only the link goes. Returns whether the folder is gone.
bool deleteFolderTreePosix(const std::string& path, const TreeEntryHook& beforeEntry = {});

} // namespace horavia::uninstall
