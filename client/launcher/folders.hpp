// Small file helpers the launcher and its start-up share.
#pragma once

#include <string>
#include <string_view>

#include "shared/errors/errors.hpp"

namespace kestrel::launcher {

// MakeFolders creates path and its missing parents with mode 0755 (before the file-creation
// mask). An existing folder is fine.
Error MakeFolders(const std::string& path);

// ParentFolder is path without its last element ("." when there is none).
std::string ParentFolder(std::string_view path);

// JoinPath joins two path elements with one "/".
std::string JoinPath(std::string_view a, std::string_view b);

}  // namespace kestrel::launcher
