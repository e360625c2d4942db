// The run's own files and the same-file refusal of outputs and inputs.
#include "host/runfiles.h"

#include <vector>

#include "host/activefile.h"
#include "host/files.h"

namespace quav {
namespace {

struct RunFile {
    std::string path;
    std::string role;
};

struct RunFiles {
    std::vector<RunFile> files;
    std::string listing;
    bool listing_read = false;
};

// Built on first use and shared by the functions below, so the registered paths, the listing
// target and the read flag last until clear_run_files() replaces them together.
RunFiles& rf() {
    static RunFiles s;
    return s;
}

std::string detail(const std::string& path, std::string_view role) {
    return path + " (" + std::string(role) + ")";
}

// What of the active file path names, "" when nothing.
std::string active_role(const std::string& path, bool allow_csv) {
    if (!have_active_file()) return {};
    const std::string& csv = active_csv_path();
    const std::string& dict = active_dict_path();
    // An active CSV file guards two paths: data.csv also claims data.csv.dict, whichever
    // dictionary file is in use. allow_csv lifts the first test and leaves the second.
    if (!csv.empty()) {
        if (!allow_csv && same_file(path, csv)) return "the active file";
        if (same_file(path, csv + ".dict")) return "the active file's dictionary file";
    }
    if (!dict.empty() && same_file(path, dict)) return "the active file's dictionary file";
    return {};
}

}  // namespace

void clear_run_files() { rf() = RunFiles{}; }

void add_run_file(const std::string& path, std::string_view role) {
    if (path.empty() || path == "-") return;
    rf().files.push_back({path, std::string(role)});
}

void set_listing_target(const std::string& path) {
    // Kept apart from the list because input_refusal() refuses just this path; the other run files
    // may be read as inputs.
    rf().listing = path;
    add_run_file(path, "the listing file of this run");
}

std::string run_file_role(const std::string& path) {
    for (const RunFile& f : rf().files)
        if (same_file(path, f.path)) return f.role;
    return {};
}

std::string output_refusal(const std::string& path, bool allow_active_csv) {
    const std::string sidecar = path + ".dict";
    for (const std::string* p : {&path, &sidecar}) {
        // Run files are tested before the exemption below, so a SAVE over the active file is still
        // refused when its .dict path is, say, a command file of the run.
        if (std::string role = run_file_role(*p); !role.empty()) return detail(*p, role);
        // SAVE over the active file rewrites its dictionary file as well.
        const bool own_sidecar = allow_active_csv && p == &sidecar && have_active_file() &&
                                 same_file(path, active_csv_path());
        // Without this skip active_role() would match path + ".dict" as the active file's
        // dictionary and refuse the very SAVE that allow_active_csv permits.
        if (own_sidecar) continue;
        if (std::string role = active_role(*p, allow_active_csv); !role.empty()) return detail(*p, role);
    }
    return {};
}

std::string input_refusal(const std::string& path) {
    if (rf().listing.empty() || !same_file(path, rf().listing)) return {};
    rf().listing_read = true;
    return detail(path, "the listing file of this run");
}

bool listing_target_read() { return rf().listing_read; }

}  // namespace quav
