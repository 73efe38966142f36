// Symbolic links that lead back up the tree. A link to its own directory or to one
// above it would take a walk of the tree round for ever, so listings leave such
// links out and the current directory never moves through one.
#pragma once
#include "pc/dos/dos_names.h"

#include <string>
#include <vector>

namespace pc {

// The host directory dir and every one above it, up to the root.
std::vector<host_dir_id> ancestry(const std::string &dir);

bool contains(const std::vector<host_dir_id> &ancestry, host_dir_id dir);

// True when the entry name of the host directory dir is a symbolic link to dir
// or to a directory above it.
bool link_leads_up(const std::string &dir, const std::string &name);

}  // namespace pc
