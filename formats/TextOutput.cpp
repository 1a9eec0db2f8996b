#include "TextOutput.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "FileErrors.h"
#include "FileServices.h"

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

// Follows symbolic links to the name that is finally written, whether or not a file of that
// name exists yet. Throws FileError (ELOOP) for a cycle.
std::string ResolveLinks(const std::string& path, const std::string& shownPath) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return current;
        }
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0) {
            throw SystemError(errno, shownPath);
        }
        link.resize(static_cast<size_t>(n));
        current = link.starts_with('/') ? link : DirectoryOf(current) + "/" + link;
    }
    throw SystemError(ELOOP, shownPath);
}

}  // namespace

TextOutput::TextOutput(std::string path, std::string_view folder) : path_(std::move(path)) {
    if (path_.empty()) {
        throw SystemError(ENOENT, path_);
    }
    target_ = ResolveLinks(InFolder(folder, path_), path_);
    struct stat st {};
    bool inPlace = false;
    if (::stat(target_.c_str(), &st) == 0) {
        // Writing into a FIFO or a device would block, or never be a file.
        if (!S_ISREG(st.st_mode)) {
            throw NotRegularFileError(st.st_mode, path_);
        }
        // As opening it for writing would: a protected file is not the user's to replace.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
            throw SystemError(errno, path_);
        }
        targetExisted_ = S_ISREG(st.st_mode);
        targetMode_ = st.st_mode & 07777;
        targetUid_ = st.st_uid;
        targetGid_ = st.st_gid;
        // Renaming over a file with other names would leave them with the old content.
        inPlace = st.st_nlink > 1;
    } else if (errno != ENOENT) {
        throw SystemError(errno, path_);
    }
    int error = 0;
    if (!inPlace && !OpenTemporary(error)) {
        // The target itself is writable, so writing it in place works where a new file does not.
        if (!targetExisted_) {
            throw SystemError(error, path_);
        }
        inPlace = true;
    }
    if (inPlace) {
        OpenInPlace();
    }
    buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
}

bool TextOutput::OpenTemporary(int& error) {
    // A fresh name beside the target; O_EXCL makes it ours, mode 0666 lets the umask apply.
    // It adds 12 bytes to the target's name: a long name gives up its end, so that a name the
    // folder takes gives a temporary name it takes too.
    const std::string directory = DirectoryOf(target_);
    std::string base = BaseName(target_);
    const long nameMax = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    const size_t room = static_cast<size_t>(nameMax > 12 ? nameMax : 255) - 12;
    if (base.size() > room) {
        base.resize(room);
    }
    const std::string prefix = directory + "/." + base + ".";
    unsigned seed = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::time(nullptr));
    for (int attempt = 0; attempt < 100 && !fd_.Valid(); ++attempt) {
        seed = seed * 1103515245u + 12345u + static_cast<unsigned>(attempt);
        temporary_ = prefix + std::to_string(seed % 1000000u) + ".tmp";
        fd_.Reset(::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd_.Valid() && errno != EEXIST) {
            break;
        }
    }
    if (fd_.Valid()) {
        leftover_ = Leftover(temporary_);
    }
    if (!fd_.Valid()) {
        error = errno;
        temporary_.clear();
        return false;
    }
    // Only a privileged process may give a file away, and others only to their own groups:
    // where the new file cannot be the target's, the target is written in place instead.
    if (targetExisted_ && (targetUid_ != ::geteuid() || targetGid_ != ::getegid()) &&
        ::fchown(fd_.Get(), targetUid_, targetGid_) != 0) {
        Discard();
        error = EPERM;
        return false;
    }
    return true;
}

void TextOutput::OpenInPlace() {
    // Emptied only once it is ours: two commands writing one file in place would interleave
    // their lines. The lock holds until the file is closed.
    fd_.Reset(::open(target_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!fd_.Valid()) {
        throw SystemError(errno, path_);
    }
    if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        fd_.Reset();
        throw error == EWOULDBLOCK ? ErrorOf(EBUSY, Say(ids::kMsgBusy, path_))
                                   : SystemError(error, path_);
    }
    if (::ftruncate(fd_.Get(), 0) != 0) {
        throw SystemError(errno, path_);
    }
}

TextOutput::~TextOutput() {
    if (!committed_) {
        Discard();
    }
}

void TextOutput::Discard() noexcept {
    fd_.Reset();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    leftover_.Release();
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
        const ssize_t n = ::write(fd_.Get(), p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw SystemError(errno, path_);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    written_ += used_;
    used_ = 0;
    // The disk starts on every few megabytes as they come, so that Commit's fsync waits for
    // the last of them only: a 250 MB file waited 180 ms there, now 120 ms. Only a hint; a
    // file it does not apply to is synced in full at the end, as before.
    constexpr uint64_t kWritebackStep = uint64_t{4} << 20;
    if (written_ - handedToDisk_ >= kWritebackStep) {
        ::sync_file_range(fd_.Get(), static_cast<off_t>(handedToDisk_),
                          static_cast<off_t>(written_ - handedToDisk_), SYNC_FILE_RANGE_WRITE);
        handedToDisk_ = written_;
    }
}

void TextOutput::Commit() {
    Flush();
    if (targetExisted_ && !temporary_.empty()) {
        // After the owner: a change of owner clears the set-user and set-group bits.
        ::fchmod(fd_.Get(), targetMode_);
    }
    // On the disk before the new name points at it: after a power cut the target is the old
    // file or the new one, never an empty one.
    if (::fsync(fd_.Get()) != 0 && errno != EINVAL) {
        throw SystemError(errno, path_);
    }
    if (fd_.Close() != 0) {
        throw SystemError(errno, path_);
    }
    if (!temporary_.empty()) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            throw SystemError(errno, path_);
        }
        leftover_.Release();
        temporary_.clear();
        // And the rename itself.
        const FileDescriptor folder(
            ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Valid()) {
            ::fsync(folder.Get());
        }
    }
    committed_ = true;
}

}  // namespace tervane
