/*
 * Releases the held file and transfers it between objects, so exactly one object at a time owns
 * the handle and its mapping.
 */
#include "pinnedfile.h"

#include <utility>

namespace Platform {

PinnedFile::~PinnedFile()
{
    close();
}

PinnedFile::PinnedFile(PinnedFile &&other) noexcept
{
    *this = std::move(other);
}

PinnedFile &PinnedFile::operator=(PinnedFile &&other) noexcept
{
    // Without this check, close() would release the very handle about to be taken over.
    if (this == &other)
        return *this;
    close();
    m_path = std::move(other.m_path);
    m_view = std::exchange(other.m_view, nullptr);
    m_viewSize = std::exchange(other.m_viewSize, 0);
#ifdef _WIN32
    m_handle = std::exchange(other.m_handle, nullptr);
    m_mapping = std::exchange(other.m_mapping, nullptr);
#else
    m_fd = std::exchange(other.m_fd, -1);
#endif
    return *this;
}

} // namespace Platform
