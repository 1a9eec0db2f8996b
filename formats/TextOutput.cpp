#include "TextOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "FileErrors.h"

namespace tervane {
namespace {

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TextOutput::TextOutput(std::string path) : path_(std::move(path)), target_(path_) {
    if (path_.empty()) {
        throw SystemError(ENOENT, path_);
    }
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Replace the file the link points to, not the link.
        if (char* real = ::realpath(path_.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            throw SystemError(EISDIR, path_);
        }
        if (!S_ISREG(st.st_mode)) {
            fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd_ < 0) {
                throw SystemError(errno, path_);
            }
            buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
            return;
        }
        targetExisted_ = true;
        targetMode_ = st.st_mode & 07777;
        targetUid_ = st.st_uid;
        targetGid_ = st.st_gid;
    } else if (errno != ENOENT) {
        throw SystemError(errno, path_);
    }
    // A fresh name beside the target; O_EXCL makes it ours, mode 0666 lets the umask apply.
    const std::string prefix = DirectoryOf(target_) + "/." + BaseName(target_) + ".";
    unsigned seed = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::time(nullptr));
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        seed = seed * 1103515245u + 12345u + static_cast<unsigned>(attempt);
        temporary_ = prefix + std::to_string(seed % 1000000u) + ".tmp";
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        const int err = errno;
        temporary_.clear();
        throw SystemError(err, path_);
    }
    buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
}

TextOutput::~TextOutput() {
    if (!committed_) {
        Discard();
    }
}

void TextOutput::Discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void TextOutput::Write(std::string_view text) {
    while (!text.empty()) {
        const size_t n = std::min(text.size(), kBufferSize);
        char* p = Reserve(n);
        std::memcpy(p, text.data(), n);
        Advance(p + n);
        text.remove_prefix(n);
    }
}

void TextOutput::Flush() {
    const char* p = buffer_.get();
    size_t left = used_;
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw SystemError(errno, path_);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    used_ = 0;
}

void TextOutput::Commit() {
    Flush();
    if (targetExisted_) {
        // Only a privileged process may give the file away; others keep their own ownership.
        [[maybe_unused]] const int chowned = ::fchown(fd_, targetUid_, targetGid_);
        ::fchmod(fd_, targetMode_);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        throw SystemError(errno, path_);
    }
    if (!temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        throw SystemError(errno, path_);
    }
    temporary_.clear();
    committed_ = true;
}

}  // namespace tervane
