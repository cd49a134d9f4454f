#pragma once

#include "FileIdentities.h"
#include "OutputPlacement.h"
#include "ReplacementBatch.h"

#include <QByteArray>

#include <map>
#include <sys/types.h>
#include <vector>

namespace tunovo::cli {

// Outputs that are files: beside their inputs, below a folder (-o) or in place. An output is
// judged by what the file system holds there: every input of the run is known by device and
// inode, so no spelling of a path, no link and no hard link makes an input an output by accident;
// a symbolic link is never followed. A new file is written and given its name without a sync of
// its own; one syncfs() per file system written makes them all durable before the run reports
// success. Replacements wait in a batch. Two inputs whose outputs turn out to be one file when
// written (a linked folder, names that differ only in case where the file system ignores case)
// are caught here too: the later one is skipped, never written over the earlier.
class FilePlacement : public OutputPlacement
{
public:
    explicit FilePlacement(const CliOptions &options);

    void plan(std::vector<InputFile> &inputs) override;
    Checked check(const InputFile &input, const QByteArray &output) const override;
    Outcome prepare(const InputFile &input, const QByteArray &output, const Target &target,
                    QByteArray bytes) const override;
    Settlements publish(const InputFile &input, Staged &staged) override;
    Settlements finish(bool completed) override;

protected:
    // The output's name with the extension the text takes (.lrc with its time tags, else .txt).
    QByteArray withTextExtension(const QByteArray &path) const;
    // Whether an input may be its own output.
    virtual bool replacesItsInput() const { return false; }
    // Makes what the output needs before it is staged, in a worker.
    virtual Result<void> prepareFolder(const QByteArray &) const { return {}; }

private:
    bool m_force;
    bool m_keepsTags;
    std::map<FileIdentity, QByteArray> m_inputs; // to an input path that reaches the file
    ReplacementBatch m_batch;
    std::map<dev_t, QByteArray> m_written; // a folder on each file system given a new file
    FileIdentities m_writtenFiles; // every file this run wrote
};

// Each output beside its input, the extension changed.
class BesideInputs final : public FilePlacement
{
public:
    using FilePlacement::FilePlacement;

protected:
    QByteArray fileOutputOf(const InputFile &input) const override;
};

// -o: each output below the folder, where its input is below the folder named (a file named
// itself goes straight in), its folders made as needed.
class IntoFolder final : public FilePlacement
{
public:
    explicit IntoFolder(const CliOptions &options);

protected:
    QByteArray fileOutputOf(const InputFile &input) const override;
    Result<void> prepareFolder(const QByteArray &output) const override;

private:
    QByteArray m_folder;
};

// --in-place: each input replaced by its own output.
class InPlace final : public FilePlacement
{
public:
    using FilePlacement::FilePlacement;

protected:
    QByteArray fileOutputOf(const InputFile &input) const override { return input.path; }
    bool replacesItsInput() const override { return true; }
};

} // namespace tunovo::cli
