/*
 * Decides, before an input is read, whether its output path may be written, without changing
 * anything on disk. The constructor records each input the walk saw by its file identity. check()
 * lstats the output path and refuses a link without -f, a folder, any other non-regular file, an
 * input other than its own, or an existing file without -f.
 */
#include "OutputChecks.h"

#include "text/FilePaths.h"
#include "text/SystemText.h"

#include <cerrno>
#include <sys/stat.h>

namespace tunovo::cli {

OutputChecks::OutputChecks(const CliOptions &options, const std::vector<InputFile> &inputs)
    : m_force(options.force)
    , m_inPlace(options.placement == Placement::InPlace)
{
    // An input without `seen` is left out of the map, so an output that reaches its file is not
    // known here as an input.
    for (const InputFile &input : inputs) {
        // The files the walk saw are the ones read, so they are what must stay.
        if (input.seen)
            m_inputs.emplace(input.seen->identity, input.path);
    }
}

Target OutputChecks::check(const InputFile &input) const
{
    Target target;
    if (::lstat(input.output.constData(), &target.status) != 0)
        return target; // free, or a failure that the write will name
    target.identity = identityOf(target.status);
    // Returns a copy of the target with its status and identity already filled, so the verdict
    // carries what was found.
    const auto refuse = [&](Verdict verdict, const QString &reason) {
        target.verdict = verdict;
        target.reason = reason;
        return target;
    };
    // lstat does not follow the link, so the link itself is judged. With -f it is replaced as it
    // stands, and replacesFile stays false, so no attributes are kept from it.
    if (S_ISLNK(target.status.st_mode)) {
        if (!m_force)
            return refuse(Verdict::Skip,
                          QStringLiteral("It is a symbolic link (use -f to "
                                         "replace the link itself)"));
        target.replaces = true;
        return target;
    }
    if (S_ISDIR(target.status.st_mode))
        return refuse(Verdict::Fail, QStringLiteral("It is a folder"));
    if (!S_ISREG(target.status.st_mode))
        return refuse(Verdict::Fail,
                      QStringLiteral("It is not a regular file, and only regular "
                                     "files are replaced"));

    // A hit means the output is the same file as some input, by device and inode, whatever path
    // reached it.
    const auto reached = m_inputs.find(target.identity);
    if (reached != m_inputs.end()) {
        const bool isOwnInput = input.seen && input.seen->identity == target.identity;
        // Only --in-place with the output being its own input gets past here. Without --in-place,
        // or when the file is another input, the check fails.
        if (!m_inPlace || !isOwnInput)
            return refuse(Verdict::Fail,
                          isOwnInput ? QStringLiteral("It is the input itself (only "
                                                      "--in-place replaces an input)")
                                     : QStringLiteral("It is the input \"%1\" too (only "
                                                      "--in-place replaces an input)")
                                           .arg(displayPath(reached->second)));
        target.replacesOwnInput = true;
    }
    // Replacing even its own input with --in-place still needs -f.
    if (!m_force)
        return refuse(Verdict::Skip, QStringLiteral("It exists (use -f to replace it)"));
    target.replaces = true;
    target.replacesFile = true;
    return target;
}

} // namespace tunovo::cli
