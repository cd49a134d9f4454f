#pragma once

#include <taglib/tiostream.h>

#include <QtGlobal>

namespace tunovo::audio {

// TagLib's complaints about damaged files would otherwise go to standard error.
void silenceTagLib();

// A stream that tags are only read from: every write is refused without a word.
class ReadOnlyStream : public TagLib::IOStream
{
public:
    void writeBlock(const TagLib::ByteVector &) final { }
    void insert(const TagLib::ByteVector &, unsigned long, unsigned long) final { }
    void removeBlock(unsigned long, unsigned long) final { }
    bool readOnly() const final { return true; }
    void truncate(long) final { }
};

// A read-only stream that ends where its read budget ends: a hostile size field makes TagLib ask
// for a block that is refused (an early end of file to it), and the reading is then an error.
// Nothing can be written through it.
class BoundedStream final : public ReadOnlyStream
{
public:
    BoundedStream(TagLib::IOStream &source, const char *name, qint64 budget)
        : m_source(source)
        , m_name(name)
        , m_budget(budget)
    { }

    TagLib::FileName name() const override { return m_name; }
    TagLib::ByteVector readBlock(unsigned long length) override;
    bool isOpen() const override { return m_source.isOpen(); }
    void seek(long offset, Position p) override { m_source.seek(offset, p); }
    void clear() override { m_source.clear(); }
    long tell() const override { return m_source.tell(); }
    long length() override { return m_source.length(); }

    bool exhausted() const { return m_exhausted; }

private:
    // Each read is a system call on a file: a file of millions of tiny atoms or pages would take
    // minutes without this bound, while real tags take a few hundred reads.
    static constexpr int maxReads = 100'000;

    TagLib::IOStream &m_source;
    const char *m_name;
    qint64 m_budget;
    int m_reads = 0;
    bool m_exhausted = false;
};

// A regular file read through POSIX calls on the path's own bytes, opened without blocking so
// that a FIFO cannot hang the reading (TagLib's own stream would open it with fopen). It owns the
// descriptor.
class FileReadStream final : public ReadOnlyStream
{
public:
    FileReadStream(int fd, long size, const char *name)
        : m_fd(fd)
        , m_size(size)
        , m_name(name)
    { }
    ~FileReadStream() override;
    FileReadStream(const FileReadStream &) = delete;
    FileReadStream &operator=(const FileReadStream &) = delete;

    TagLib::FileName name() const override { return m_name; }
    TagLib::ByteVector readBlock(unsigned long length) override;
    bool isOpen() const override { return true; }
    void seek(long offset, Position p) override;
    long tell() const override { return m_position; }
    long length() override { return m_size; }

    // The errno of a failed read, or 0.
    int failed() const { return m_failed; }

private:
    int m_fd;
    long m_size;
    const char *m_name;
    long m_position = 0;
    int m_failed = 0;
};

} // namespace tunovo::audio
