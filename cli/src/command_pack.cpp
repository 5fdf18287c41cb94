// kolvanelz pack IN [-o OUT] [--optimal]: one file (or "-", standard input)
// into one block, written to OUT (the console tool's name by default, "-"
// standard output).
// kolvanelz pack IN... -d DIR [-j N] [--optimal]: every input into DIR under
// its own name (its last name part), on N threads with a compressor each.
// Every input is tried; each failure is reported; the status is 1 if any
// failed. The threads take inputs from one counter and never wait for one
// another; each writes its new files in groups (NewFileGroup), so that one
// flush of the disk serves a group, and DIR is flushed once at the end.
// A folder that the run made itself holds no earlier outputs: only one that
// existed is looked at for them before packing (without -f the names are
// refused by the link that makes them anyway).
#include <algorithm>
#include <mutex>
#include <set>

#include "cli_error.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "output_names.hpp"
#include "packing.hpp"
#include "parallel.hpp"
#include "standard_output.hpp"

namespace kolvanelz_cli {

namespace {

std::string shown_name(const std::string& input) {
    return input == "-" ? "standard input" : input;
}

int pack_one(const PackOptions& options) {
    const std::string& input = options.inputs.front();
    std::string output = options.output;
    if (output.empty()) output = input == "-" ? "-" : packed_name(input);
    if (output == "-") refuse_binary_to_terminal("the packed block", options.force);
    refuse_existing(output, options.force);
    refuse_same_file(output, options.inputs);
    const Compressor compressor = make_compressor();
    const PackedBlock block = pack(compressor.get(), read_packer_input(input), options.optimal, shown_name(input));
    write_output(output, block.bytes, {options.force, false});
    return exit_ok;
}

// New files a thread writes before it flushes and names them together (fewer
// under a low limit of open files): many enough that a group's one journal
// commit costs little a file, few enough that 16 threads stay within a
// quarter of the usual limit of 1024 descriptors.
constexpr size_t files_a_group = 16;

int pack_many(const PackOptions& options) {
    const bool folder_made = make_folder(options.folder);
    const bool look_for_outputs = !folder_made || options.force;
    std::vector<std::string> failures(options.inputs.size());
    std::vector<std::string> outputs(options.inputs.size());
    std::set<std::string> taken;
    for (size_t i = 0; i < options.inputs.size(); ++i) {
        const std::string part = last_name_part(options.inputs[i]);
        if (options.inputs[i] == "-" || part.empty()) {
            failures[i] = shown_name(options.inputs[i]) + ": a batch packs named files only";
        } else if (!taken.insert(part).second) {
            failures[i] = options.inputs[i] + ": another input already goes to " + in_folder(options.folder, part);
        } else {
            outputs[i] = in_folder(options.folder, part);
        }
    }
    const unsigned workers =
        std::max(1u, std::min<unsigned>(options.threads, static_cast<unsigned>(options.inputs.size())));
    std::vector<Compressor> compressors;
    std::vector<NewFileGroup> groups;
    for (unsigned w = 0; w < workers; ++w) {
        compressors.push_back(make_compressor());
        groups.emplace_back(files_a_group, workers);
    }
    const auto job = [&](size_t index, size_t worker) {
        if (!failures[index].empty()) return;
        try {
            if (look_for_outputs) refuse_existing_or_input(outputs[index], options.inputs, options.force);
            const PackedBlock block = pack(compressors[worker].get(), read_packer_input(options.inputs[index]),
                                           options.optimal, options.inputs[index]);
            if (!options.force && groups[worker].add(index, outputs[index], block.bytes)) return;
            write_output(outputs[index], block.bytes, {options.force, false, true});
        } catch (const CliError& error) {
            failures[index] = error.what();
        } catch (const std::exception& error) {
            failures[index] = options.inputs[index] + ": " + error.what();
        }
    };
    const auto worker_done = [&](size_t worker) {
        for (const auto& [index, failure] : groups[worker].settle()) failures[index] = failure;
    };
    run_parallel(options.inputs.size(), workers, job, worker_done);
    // The links of the new files are on the disk before the run ends.
    if (std::find(failures.begin(), failures.end(), std::string()) != failures.end()) flush_folder(options.folder);
    size_t failed = 0;
    for (const std::string& failure : failures) {
        if (failure.empty()) continue;
        report_failure(failure);
        ++failed;
    }
    if (failed == 0) return exit_ok;
    report_failure(std::to_string(failed) + " of " + std::to_string(options.inputs.size()) + " inputs failed");
    return exit_data_error;
}

}  // namespace

int run_pack(const PackOptions& options) {
    if (!options.folder.empty()) {
        if (!options.output.empty()) throw usage_error("pack: -o OUT and -d DIR do not go together");
        return pack_many(options);
    }
    if (options.inputs.size() != 1) throw usage_error("pack: several inputs need -d DIR");
    return pack_one(options);
}

}  // namespace kolvanelz_cli
