#include "FileIdentities.h"

#include <algorithm>

namespace tunovo::cli {

void FileIdentities::insert(const FileIdentity &file)
{
    m_recent.insert(std::upper_bound(m_recent.begin(), m_recent.end(), file), file);
    // Merging costs the whole array, so it waits for a few hundred: linear time per file stays
    // small however many files a run writes.
    if (m_recent.size() >= 256) {
        const auto middle = m_merged.insert(m_merged.end(), m_recent.begin(), m_recent.end());
        std::inplace_merge(m_merged.begin(), middle, m_merged.end());
        m_recent.clear();
    }
}

bool FileIdentities::contains(const FileIdentity &file) const
{
    return std::binary_search(m_merged.begin(), m_merged.end(), file) ||
        std::binary_search(m_recent.begin(), m_recent.end(), file);
}

} // namespace tunovo::cli
