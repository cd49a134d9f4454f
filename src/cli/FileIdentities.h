#pragma once

#include "text/FileReading.h"

#include <vector>

namespace tunovo::cli {

// Files by identity, 16 bytes each rather than a tree node: a sorted array, and the latest few
// sorted apart until they are merged into it.
class FileIdentities final
{
public:
    void insert(const FileIdentity &file);
    bool contains(const FileIdentity &file) const;

private:
    std::vector<FileIdentity> m_merged;
    std::vector<FileIdentity> m_recent;
};

} // namespace tunovo::cli
