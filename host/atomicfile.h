// Every file the program writes (the listing, data files and their dictionary
// files, matrix and system files, the models file, the charts) is written
// whole or not at all, through one routine: a temporary file
// ".name.quav-XXXXXX" in the target's folder, renamed over the target only
// when every write and the close succeeded.
//
// Mode: a new target gets the mode a new file gets under the umask (the
// temporary is created with 0666 and the system applies the umask and any
// default ACL of the folder).  A target that exists keeps its permission bits:
// replacing a file does not change who may read it.
//
// Writes are buffered and checked, not synced: a failed write or close makes
// the file fail (error() says why), and commit then removes the temporary and
// reports failure, never success.  The destructor removes a temporary that
// was not committed, so an exception between create and commit leaves no
// file behind.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace quav {

class AtomicFile {
public:
    AtomicFile();
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;

    // Makes the temporary file for target (any earlier one is discarded).
    // False when it cannot be made (the folder is missing or not writable,
    // the target names no file); error() says why.
    bool create(const std::string& target);
    // Appends text; false once a write has failed (the text is then dropped).
    bool write(std::string_view text);
    // Writes out what is buffered; false once a write has failed.
    bool flush();
    // A stream that writes through write(), for writers that format with <<.
    // Its failures are the file's: commit fails after them.
    std::ostream& stream();
    // Flushes and closes the temporary, which stays until commit or discard.
    // False when a write or the close failed.
    bool finish();
    // finish(), then the rename over the target.  False on any failure: the
    // temporary is removed and the target is as it was.
    bool commit();
    // Removes the temporary; the target is as it was.
    void discard();

    // A temporary exists (created, not yet committed or discarded).
    bool active() const { return !temp_.empty(); }
    // No failure so far.
    bool ok() const { return errno_ == 0; }
    const std::string& target() const { return target_; }
    const std::string& temp_path() const { return temp_; }
    // Why the file failed ("" when it did not).
    std::string error() const;

private:
    class Stream;
    bool write_out(std::string_view text);
    void fail(int err);
    void close_fd();

    std::string target_, temp_;
    int fd_ = -1;
    int errno_ = 0;
    std::string buf_;
    std::unique_ptr<Stream> stream_;

    friend bool commit_pair(AtomicFile& first, AtomicFile& second);
};

// Commits two files that belong together (a data file and its dictionary
// file): both are finished, then renamed in order; when the second rename
// fails the first target is put back as it was (an earlier file is kept under
// a hard link until then).  False on any failure; both temporaries are then
// removed and ok() is false for the file that failed.
bool commit_pair(AtomicFile& first, AtomicFile& second);

// Writes text as the whole of path.  False on failure, with why in *error
// when given.
bool write_whole_file(const std::string& path, std::string_view text, std::string* error = nullptr);

}  // namespace quav
