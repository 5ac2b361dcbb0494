/*
 * Opens the redirection target on construction and can undo a stopped command's output. The
 * constructor notes an appended file's length, and takeBackOutput() measures against it what the
 * command added.
 */
#include "shell/redirection.h"

#include "base/named_message.h"
#include "shell/command_refusal.h"
#include "shell/messages.h"
#include "shell/path_parts.h"

#include <cerrno>

namespace topscan::shell {

namespace {

[[noreturn]] void refuseRedirection(int error, const std::string& target)
{
    if (error == ENOENT || error == ENOTDIR)
        refuseCommand(base::namedMessage(texts::pathNotFound, target));
    refuseCommand(base::namedMessage(texts::accessDenied, target));
}

int openTarget(const std::string& path, Redirection::Mode mode, const std::string& written)
{
    auto openMode =
        mode == Redirection::Mode::append ? system::OpenMode::createOrAppend : system::OpenMode::createOrTruncate;
    for (int attempt = 0;; ++attempt) {
        auto opened = system::open(path, openMode);
        if (opened)
            return opened.value();
        int error = opened.error().code;
        // ELOOP can also come from the directories on the path, so only a link that lstat finds at
        // the name itself is removed. Attempts 0 to 2 may remove one; a fourth ELOOP refuses the
        // command, which bounds the loop.
        auto found = error == ELOOP && attempt < 3 ? system::lstat(path) : opened.error();
        if (!found || found->kind != system::FileKind::symbolicLink)
            refuseRedirection(error, written);
        // ENOENT means the link is already gone, so the open is simply tried again.
        if (auto removed = system::unlink(path); !removed && removed.error().code != ENOENT)
            refuseRedirection(removed.error().code, written);
    }
}

}  // namespace

// file_ is opened from path_, so path_ must stay declared before it.
RedirectionTarget::RedirectionTarget(const Redirection& redirection)
    : written_(redirection.target),
      path_(hostPath(redirection.target)),
      mode_(redirection.mode),
      file_(openTarget(path_, redirection.mode, redirection.target))
{
    if (mode_ == Redirection::Mode::append) {
        if (auto status = system::fstat(file_.get()))
            lengthBefore_ = status->size;
    }
}

void RedirectionTarget::takeBackOutput()
{
    auto status = system::fstat(file_.get());
    // When replacing, lengthBefore_ stays 0, so an empty target is left in place.
    if (!status || status->kind != system::FileKind::regular || status->size <= lengthBefore_)
        return;
    if (mode_ == Redirection::Mode::append) {
        // A file of 100 bytes that grew to 150 goes back to 100.
        system::ftruncate(file_.get(), lengthBefore_);
        return;
    }
    // Only the file this command made: another one may have taken the name meanwhile.
    if (auto named = system::lstat(path_); named && named->isSameFileAs(status.value()))
        system::unlink(path_);
}

}  // namespace topscan::shell
