// Output files written through a temporary file in the target's folder and a
// rename.
#include "host/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <streambuf>

namespace quav {
namespace {

// Text is gathered up to this size before it is written.  The buffer is
// reserved when the file is created, so that writing never allocates.
constexpr std::size_t kBuffer = std::size_t{1} << 16;

// Six characters for a temporary name.  Uniqueness comes from O_EXCL; the
// characters only make a clash unlikely.
std::string random_suffix() {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    x ^= static_cast<std::uint64_t>(::getpid()) << 32;
    // The counter gives two calls within the same clock tick different starting values; the shifts
    // and multiplications below then spread the difference over the whole word.
    x += (counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(6, 'X');
    for (char& c : s) {
        // Takes the base-62 digits of x from the lowest up, which allows 62^6, about 56.8 billion,
        // suffixes.
        c = kChars[x % 62];
        x /= 62;
    }
    return s;
}

}  // namespace

// The stream of stream(): every character goes to the file's write(), which
// does not allocate, so the stream itself never fails for lack of memory.
class AtomicFile::Stream {
public:
    // os_ is given the address of buf_, so buf_ must stay declared first. When an AtomicFile
    // moves, this object stays where it is on the heap and just its owner pointer is changed.
    explicit Stream(AtomicFile* owner) : buf_(owner), os_(&buf_) {}
    void set_owner(AtomicFile* owner) { buf_.owner = owner; }
    std::ostream& os() { return os_; }

private:
    struct Buf : std::streambuf {
        explicit Buf(AtomicFile* f) : owner(f) {}
        AtomicFile* owner;
        // No put area is ever set, so single characters arrive here and no text waits in the
        // stream itself. An eof argument carries no character and is answered with a non-eof
        // value, meaning success.
        int_type overflow(int_type c) override {
            if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
            const char ch = traits_type::to_char_type(c);
            return owner->write(std::string_view(&ch, 1)) ? c : traits_type::eof();
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            // All or nothing: a count of 0 makes the ostream set its badbit, which finish() later
            // checks.
            return owner->write(std::string_view(s, static_cast<std::size_t>(n))) ? n : 0;
        }
        int sync() override { return owner->flush() ? 0 : -1; }
    };
    Buf buf_;
    std::ostream os_;
};

AtomicFile::AtomicFile() = default;
AtomicFile::~AtomicFile() { discard(); }

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(other.fd_),
      errno_(other.errno_),
      buf_(std::move(other.buf_)),
      stream_(std::move(other.stream_)) {
    // Without these two resets the destructor of other would close the descriptor and unlink the
    // temporary file that now belong to this object. A moved-from string need not be empty, hence
    // the explicit clear.
    other.fd_ = -1;
    other.temp_.clear();
    if (stream_) stream_->set_owner(this);
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this == &other) return *this;
    // Drops this object's own unfinished file first; otherwise its descriptor and temporary file
    // would be left behind.
    discard();
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    fd_ = other.fd_;
    errno_ = other.errno_;
    buf_ = std::move(other.buf_);
    stream_ = std::move(other.stream_);
    other.fd_ = -1;
    other.temp_.clear();
    if (stream_) stream_->set_owner(this);
    return *this;
}

void AtomicFile::fail(int err) {
    // Keeps the first error, since later ones are often its consequences. A zero err becomes EIO
    // so that a failure is always recorded.
    if (errno_ == 0) errno_ = err != 0 ? err : EIO;
}

void AtomicFile::close_fd() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool AtomicFile::create(const std::string& target) {
    // The object can be used again: an uncommitted earlier file is dropped, and the old error and
    // the stream's error bits are cleared.
    discard();
    errno_ = 0;
    target_ = target;
    if (stream_) stream_->os().clear();
    const std::filesystem::path p(target);
    const std::string name = p.filename().string();
    // A path such as "out/" has an empty file name and is refused here, as it names a folder.
    if (name.empty() || name == "." || name == "..") {
        fail(EISDIR);
        return false;
    }
    const std::string dir = p.parent_path().string();
    // The temporary file shares the target's folder because rename() does not work across file
    // systems. "out/a.csv" gives "out/.a.csv.quav-" plus the suffix.
    const std::string prefix = (dir.empty() ? std::string() : dir + "/") + "." + name + ".quav-";
    // A file that is replaced keeps its permission bits.
    struct stat st {};
    const bool keep_mode = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = prefix + random_suffix();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // A name clash leads to another suffix, up to 100 tries; other errors end the attempt
            // at once.
            if (errno == EEXIST) continue;
            fail(errno);
            return false;
        }
        fd_ = fd;
        temp_ = std::move(path);
        // open() applies the umask, so the old mode has to be set explicitly. Set-user-ID,
        // set-group-ID and sticky bits are masked out.
        if (keep_mode && ::fchmod(fd_, st.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) != 0) {
            // The file would not get the mode of the one it replaces.
            fail(errno);
            discard();
            return false;
        }
        buf_.clear();
        buf_.reserve(kBuffer);
        return true;
    }
    fail(EEXIST);
    return false;
}

bool AtomicFile::write_out(std::string_view text) {
    std::size_t off = 0;
    while (off < text.size() && ok()) {
        // write() may take less than asked. If 65536 of 100000 bytes go out, off becomes 65536 and
        // the next round offers the other 34464. A result of 0 counts as an error, or the loop
        // might not end.
        const ssize_t w = ::write(fd_, text.data() + off, text.size() - off);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) fail(errno);
        else if (w == 0) fail(EIO);
        else off += static_cast<std::size_t>(w);
    }
    return ok();
}

bool AtomicFile::write(std::string_view text) {
    if (fd_ < 0) fail(EBADF);
    if (!ok()) return false;
    if (buf_.size() + text.size() <= kBuffer) {
        buf_.append(text);
        return true;
    }
    // The buffered text must go out first to keep the order. With 65000 bytes held, 1000 more
    // would make 66000, over 65536, so the buffer is emptied and then holds the 1000. Text of
    // 65536 bytes or more skips the buffer.
    if (!flush()) return false;
    if (text.size() >= kBuffer) return write_out(text);
    buf_.append(text);
    return true;
}

bool AtomicFile::flush() {
    if (fd_ < 0) fail(EBADF);
    if (!ok()) return false;
    const bool done = write_out(buf_);
    // Emptied even after a failed write; the recorded error makes later writes fail, so text is
    // not written after a gap.
    buf_.clear();
    return done;
}

std::ostream& AtomicFile::stream() {
    if (!stream_) stream_ = std::make_unique<Stream>(this);
    return stream_->os();
}

bool AtomicFile::finish() {
    if (fd_ < 0) {
        if (!active()) fail(EBADF);
        return ok();
    }
    // The result can be ignored because a failure stays in errno_ and shows in the ok() below.
    flush();
    // A stream that went bad lost text somewhere.
    if (stream_ && !stream_->os().good()) fail(EIO);
    // close() can report a write error that was delayed until now, so it counts as a failure. fd_
    // is reset in either case, so the descriptor is not closed twice.
    if (::close(fd_) != 0) fail(errno);
    fd_ = -1;
    return ok();
}

bool AtomicFile::commit() {
    if (!finish()) {
        discard();
        return false;
    }
    // rename() replaces the target in one step, so a reader opening that path finds either the old
    // file or the complete new one.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        fail(errno);
        discard();
        return false;
    }
    // The temporary name is gone now; clearing it keeps the destructor from trying to unlink it.
    temp_.clear();
    return true;
}

void AtomicFile::discard() {
    // errno_ is left alone here, so error() still gives the reason after a failed step has
    // discarded the file.
    close_fd();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    buf_.clear();
}

std::string AtomicFile::error() const { return errno_ == 0 ? std::string() : std::string(std::strerror(errno_)); }

bool commit_pair(AtomicFile& first, AtomicFile& second) {
    // The single & is deliberate: both files are finished even if the first fails, so each records
    // its own error. Neither target has been touched yet.
    const bool finished = first.finish() & second.finish();
    if (!finished) {
        first.discard();
        second.discard();
        return false;
    }
    // The earlier first target is kept under a hard link until the second
    // file is in place too, so that a failure of the second rename can put
    // it back.
    struct stat st {};
    const bool had_old = ::stat(first.target_.c_str(), &st) == 0;
    std::string backup;
    if (had_old) {
        backup = first.temp_ + ".old";
        if (::link(first.target_.c_str(), backup.c_str()) != 0) backup.clear();
    }
    if (::rename(first.temp_.c_str(), first.target_.c_str()) != 0) {
        first.fail(errno);
        if (!backup.empty()) ::unlink(backup.c_str());
        first.discard();
        second.discard();
        return false;
    }
    first.temp_.clear();
    if (::rename(second.temp_.c_str(), second.target_.c_str()) != 0) {
        second.fail(errno);
        // Renaming the backup puts the old first file back over the new one. If there was no
        // earlier file, the new one is removed instead.
        if (!backup.empty()) ::rename(backup.c_str(), first.target_.c_str());
        else if (!had_old) ::unlink(first.target_.c_str());
        second.discard();
        return false;
    }
    // Both files are in place, so the extra link to the old first file can go.
    if (!backup.empty()) ::unlink(backup.c_str());
    return true;
}

bool write_whole_file(const std::string& path, std::string_view text, std::string* error) {
    AtomicFile f;
    // Stops at the first step that fails. If that is the write, the destructor of f removes the
    // temporary file.
    const bool ok = f.create(path) && f.write(text) && f.commit();
    if (!ok && error) *error = f.error();
    return ok;
}

}  // namespace quav
