/*
 * Turns the command line into one run of the program and its exit status. Options are parsed
 * first, then every command file is read into memory and the output path is checked against the
 * other files of the run, so that a usage error returns 2 before any command runs. After that the
 * session is set up, the model store is loaded and a CommandLoop runs the texts in order. The end
 * of the run saves the model store and then puts the listing in place; a failure in either raises
 * the status to 1 without skipping the other.
 */
#include "app/program.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <sstream>

#include "app/loop.h"
#include "host/atomicfile.h"
#include "host/activefile.h"
#include "host/blocks.h"
#include "host/diag.h"
#include "host/files.h"
#include "host/listing.h"
#include "host/messages.h"
#include "host/runfiles.h"
#include "host/modelstore.h"
#include "host/regression.h"
#include "host/runtime.h"
#include "host/session.h"
#include "host/workfile.h"
#include "host/workspace.h"
#include "support/version.h"

namespace quav {
namespace {

// Both limits are inclusive. The usage text and the range message spell them out as 256K and 8G,
// so a change here has to be made there too.
constexpr std::uint64_t kMinWorkspace = 256ull << 10;
constexpr std::uint64_t kMaxWorkspace = 8ull << 30;
constexpr std::int32_t kMaxThreads = 1024;

// The listing file: written to a temporary file beside the target and renamed
// into place at the end of the run.
class ListingFile {
public:
    bool open(const std::string& target, std::string& error) {
        if (file_.create(target)) return true;
        error = "cannot write the listing " + target + ": " + file_.error();
        return false;
    }
    std::ostream& stream() { return file_.stream(); }
    // Gives up the file: the listing goes to os instead, the target is left
    // as it was.
    void divert(std::ostream& os) {
        // The order matters: the file is finished before it is read back through its path, and
        // discarded only after the copy, which still needs it.
        file_.finish();
        std::ifstream in(file_.temp_path(), std::ios::binary);
        os << in.rdbuf();
        os.flush();
        file_.discard();
    }
    bool commit(std::string& error) {
        if (file_.commit()) return true;
        error = "writing the listing " + file_.target() + " failed: " + file_.error();
        return false;
    }

private:
    AtomicFile file_;
};

// An empty input sets the fail bit on ss and not on in, so an empty command file counts as read
// and gives an empty text.
bool read_whole(std::istream& in, std::string& out) {
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

// Quotes inside the path are doubled to keep it a single string in a command: it's.csv becomes
// 'it''s.csv'.
std::string quote_path(const std::string& path) {
    std::string q = "'";
    for (char c : path) {
        q += c;
        if (c == '\'') q += '\'';
    }
    return q + "'";
}

}  // namespace

void print_usage(std::ostream& os) {
    os << "Usage: quav [options] file...\n"
          "Runs the commands of the command files in order (standard input when no\n"
          "file is given) and writes the listing to standard output.\n"
          "\n"
          "Options:\n"
          "  --output FILE     write the listing to FILE\n"
          "  --check           check-only run: procedures check their commands; nothing\n"
          "                    is committed or written\n"
          "  --charts DIR      make charts available, written to DIR\n"
          "  --workspace SIZE  workspace size, e.g. 512M, 2G, 65536K (256K to 8G)\n"
          "  --models FILE     keep the model store in FILE across runs\n"
          "  --data FILE.csv   read FILE.csv as the active file before the first command\n"
          "  --threads N       threads for reading and writing CSV files and for the\n"
          "                    data passes of FACTOR, RELIABILITY and QUICK CLUSTER\n"
          "                    (default: the processors)\n"
          "  --version         print the version records of the procedure libraries\n"
          "  --help            print this text\n"
          "\n"
          "Exit status: 0 when no command failed, 1 when some command failed, 2 for a\n"
          "usage error.\n";
}

// On failure error holds the reason and out may be partly filled, so it is not to be used then.
bool parse_program_options(const std::vector<std::string>& args, ProgramOptions& out, std::string& error) {
    out = ProgramOptions{};
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone - is kept as a file name, which run_program takes as standard input. After --
        // even an argument such as --check is a file.
        if (options_done || a.size() < 2 || a[0] != '-' || a == "-") {
            out.files.push_back(a);
            continue;
        }
        if (a == "--") {
            options_done = true;
            continue;
        }
        std::string name = a, value;
        bool has_value = false;
        // Only the first = splits, so --output=a=b gives the value a=b. Options with a single dash
        // are not split, and -h=x ends as an unknown option.
        if (auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            has_value = true;
        }
        // A value given after = wins, even an empty one. Otherwise the next argument is taken
        // whatever it looks like: in --output --check the listing file is named --check. Moving i
        // here keeps the main loop from reading the value again.
        auto take_value = [&]() -> bool {
            if (has_value) return true;
            if (i + 1 >= args.size()) {
                error = "option " + name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto no_value = [&]() -> bool {
            if (!has_value) return true;
            error = "option " + name + " takes no value";
            return false;
        };
        if (name == "--output") {
            if (!take_value()) return false;
            if (value.empty()) {
                error = "--output needs a file name";
                return false;
            }
            out.output = value;
        } else if (name == "--check") {
            if (!no_value()) return false;
            out.check = true;
        } else if (name == "--charts") {
            if (!take_value()) return false;
            if (value.empty()) {
                error = "--charts needs a folder";
                return false;
            }
            out.charts = value;
        } else if (name == "--workspace") {
            if (!take_value()) return false;
            std::int64_t bytes = parse_workspace_size(value);
            // A negative result means the text is not a size. It has to be tested before the casts
            // below, which would turn it into a huge unsigned number.
            if (bytes < 0) {
                error = "--workspace " + value + " is not a size (a number with K, M or G)";
                return false;
            }
            if (static_cast<std::uint64_t>(bytes) < kMinWorkspace ||
                static_cast<std::uint64_t>(bytes) > kMaxWorkspace) {
                error = "--workspace " + value + " is out of range (256K to 8G)";
                return false;
            }
            out.workspace = static_cast<std::uint64_t>(bytes);
        } else if (name == "--models") {
            if (!take_value()) return false;
            // Unlike the other file options this one accepts an empty value, which run_program
            // treats as having no model store.
            out.models = value;
        } else if (name == "--data") {
            if (!take_value()) return false;
            if (value.empty()) {
                error = "--data needs a file name";
                return false;
            }
            out.data = value;
        } else if (name == "--threads") {
            if (!take_value()) return false;
            std::int32_t n = 0;
            const auto r = std::from_chars(value.data(), value.data() + value.size(), n);
            // The whole value must be used up: 8x stops at the x and is refused, as are an empty
            // value, 0, 1025 and a number too large for n.
            if (r.ec != std::errc() || r.ptr != value.data() + value.size() || n < 1 || n > kMaxThreads) {
                error = "--threads " + value + " is not a number of threads (1 to " + std::to_string(kMaxThreads) + ")";
                return false;
            }
            out.threads = n;
        } else if (name == "--version") {
            if (!no_value()) return false;
            out.version = true;
        } else if (name == "--help" || name == "-h") {
            if (!no_value()) return false;
            out.help = true;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

int run_program(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return run_program(args);
}

int run_program(const std::vector<std::string>& args) {
    ProgramOptions opt;
    std::string error;
    if (!parse_program_options(args, opt, error)) {
        std::cerr << "quav: " << error << "\nTry 'quav --help'.\n";
        return 2;
    }
    if (opt.help) {
        print_usage(std::cout);
        return 0;
    }
    if (opt.version) {
        print_version_records(std::cout);
        return 0;
    }

    // Read every command file first: an unreadable one is a usage error and
    // nothing is run.
    std::vector<std::string> texts;
    if (opt.files.empty()) opt.files.push_back("-");
    for (const std::string& f : opt.files) {
        std::string text;
        bool ok;
        if (f == "-") {
            ok = read_whole(std::cin, text);
        } else {
            std::error_code ec;
            // A folder is tested for separately because on some platforms it can be opened like a
            // file and fails only when read. With ec the test does not throw: a path that does not
            // exist gives false and is reported by the open below.
            if (std::filesystem::is_directory(f, ec)) {
                std::cerr << "quav: cannot read command file " << f << ": it is a folder\n";
                return 2;
            }
            std::ifstream in(f, std::ios::binary);
            ok = in.good() && read_whole(in, text);
        }
        if (!ok) {
            std::cerr << "quav: cannot read command file " << f << ": " << std::strerror(errno) << "\n";
            return 2;
        }
        texts.push_back(std::move(text));
    }

    // The files of the run: no output of a command may be written to them.
    clear_run_files();
    for (const std::string& f : opt.files) add_run_file(f, "a command file of this run");
    add_run_file(opt.models, "the model store file of this run");
    if (!opt.charts.empty()) add_run_file(opt.charts + "/charts.log", "the charts log of this run");
    if (!opt.output.empty()) {
        std::error_code ec;
        if (std::filesystem::is_directory(opt.output, ec)) {
            std::cerr << "quav: --output " << opt.output << " is a folder\n";
            return 2;
        }
        // The role is worded to fit the message below, as in "is a command file of this run; it
        // would be overwritten". The --data file is not registered at this point, so it and its
        // default dictionary, a.csv.dict for a.csv, are compared separately.
        std::string role = run_file_role(opt.output);
        if (role.empty() && !opt.data.empty()) {
            if (same_file(opt.output, opt.data)) role = "the --data file";
            else if (same_file(opt.output, opt.data + ".dict")) role = "the dictionary file of the --data file";
        }
        if (!role.empty()) {
            std::cerr << "quav: --output " << opt.output << " is " << role << "; it would be overwritten\n";
            return 2;
        }
        set_listing_target(opt.output);
    }

    // Declared outside the block that holds the command loop, so the stream outlives the loop that
    // writes to it.
    ListingFile listing_file;
    if (!opt.output.empty()) {
        if (!listing_file.open(opt.output, error)) {
            std::cerr << "quav: " << error << "\n";
            return 2;
        }
        listing_set_output(&listing_file.stream());
    }

    // A fresh session.
    set_diag_mode(DiagMode::Report);
    reset_session();
    SessionOptions so;
    so.check_only = opt.check;
    // 0 stands for an option that was not given and keeps the default; the parser cannot produce
    // it from --workspace, whose least value is 256K.
    if (opt.workspace != 0) so.workspace_bytes = opt.workspace;
    so.charts_dir = opt.charts;
    so.models_path = opt.models;
    so.threads = opt.threads;
    set_session_options(so);
    CMNHIR.HIRCHART = opt.charts.empty() ? 0 : 1;
    install_interrupt_handler();

    // A models file that does not read (not one, or damaged, or too large
    // for the memory there is) is left as it is.
    bool models_read = true;
    if (!opt.models.empty()) {
        try {
            models_read = load_model_file(opt.models);
        } catch (const std::bad_alloc&) {
            // Running out of memory may strike partway through the load, so the store is reset and
            // the file counts as unread. That keeps the save at the end of the run from replacing
            // it.
            modelstore_reset_session();
            models_read = false;
        }
    }
    int failed = 0;
    // A failure that the command loop could not contain (while it rolled a
    // stopped command back, or before the first command) ends the run; the
    // listing so far is still written.
    std::string stopped;
    try {
        CommandLoop loop;
        // The option is run as an ordinary GET command through the loop, so a file that cannot be
        // loaded counts as a failed command and the command files still run.
        if (!opt.data.empty()) loop.run_text("GET CSV=" + quote_path(opt.data) + ".");
        for (const std::string& text : texts) loop.run_text(text);
        // Reached only when the loop ran to its end. After an exception failed stays 0, and it is
        // stopped that sets the exit status.
        failed = loop.commands_failed();
    } catch (const std::bad_alloc&) {
        stopped = "memory ran out";
    } catch (const std::exception& e) {
        stopped = e.what();
    }

    listing_flush();
    int status = failed > 0 ? 1 : 0;
    if (!stopped.empty()) {
        std::cerr << "quav: the run was stopped: " << stopped << "\n";
        status = 1;
    }
    // The store is written back only if it was read, the run was not stopped and this is not a
    // check-only run. Saving in the first two cases could replace a good file with an incomplete
    // store.
    if (!models_read) {
        std::cerr << "quav: the models file " << opt.models << " did not read; it is left as it was\n";
        status = 1;
    } else if (!stopped.empty() && !opt.models.empty()) {
        std::cerr << "quav: the models file " << opt.models << " is left as it was\n";
    } else if (!opt.models.empty() && !opt.check) {
        bool saved = false;
        try {
            saved = save_model_file(opt.models, error);
        } catch (const std::bad_alloc&) {
            error = "cannot write the models file " + opt.models + ": memory ran out";
        }
        // Covers both kinds of failure: a save that returned false with its reason in error, and
        // one cut short by lack of memory, whose reason is set in the handler.
        if (!saved) {
            std::cerr << "quav: " << error << "\n";
            status = 1;
        }
    }
    if (!opt.output.empty()) {
        // The listing lets go of the stream before the file behind it is diverted or committed, so
        // nothing more is written to it from here on.
        listing_set_output(nullptr);
        if (listing_target_read()) {
            // A command read the file named for the listing: keep it.
            std::cerr << "quav: the listing is not written to " << opt.output
                      << ", which the run read; it goes to standard output\n";
            listing_file.divert(std::cout);
            status = 1;
        } else if (!listing_file.commit(error)) {
            std::cerr << "quav: " << error << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace quav
