#include "TagLibStreams.h"

#include <taglib/tdebuglistener.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace tunovo::audio {

namespace {

class QuietDebugListener final : public TagLib::DebugListener
{
public:
    void printMessage(const TagLib::String &) override { }
};

} // namespace

void silenceTagLib()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static QuietDebugListener listener;
        TagLib::setDebugListener(&listener);
    });
}

TagLib::ByteVector BoundedStream::readBlock(unsigned long length)
{
    // Reads at the end count too: TagLib parses the counts a damaged header gives (65,535
    // attributes of each of many objects) even when there is nothing left to read.
    if (m_exhausted || ++m_reads > maxReads) {
        m_exhausted = true;
        return {};
    }
    const long position = m_source.tell();
    const long size = m_source.length();
    if (length == 0 || position < 0 || position >= size)
        return {};
    length = std::min<unsigned long>(length, static_cast<unsigned long>(size - position));
    if (length > static_cast<unsigned long>(m_budget)) {
        m_exhausted = true;
        return {};
    }
    m_budget -= qint64(length);
    return m_source.readBlock(length);
}

FileReadStream::~FileReadStream()
{
    ::close(m_fd);
}

TagLib::ByteVector FileReadStream::readBlock(unsigned long length)
{
    if (m_position >= m_size || length == 0)
        return {};
    length = std::min<unsigned long>(length, static_cast<unsigned long>(m_size - m_position));
    TagLib::ByteVector block(static_cast<unsigned int>(length), '\0');
    unsigned long done = 0;
    while (done < length) {
        const ssize_t count =
            ::pread(m_fd, block.data() + done, length - done, off_t(m_position + long(done)));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (count < 0)
                m_failed = errno;
            break;
        }
        done += static_cast<unsigned long>(count);
    }
    block.resize(static_cast<unsigned int>(done));
    m_position += long(done);
    return block;
}

void FileReadStream::seek(long offset, Position p)
{
    const long base = p == Beginning ? 0 : p == Current ? m_position : m_size;
    // TagLib seeks before the start on short files; it then reads from the start.
    m_position = offset < 0 && -offset > base ? 0 : base + offset;
}

} // namespace tunovo::audio
