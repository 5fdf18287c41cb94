/*
 * Turns environment variables into command lines and a target check, read afresh at each call.
 * Both commands share one builder, which puts the runner's words first. An unset variable counts
 * as an empty one.
 */
#include "tool_under_test.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace tool_e2e {
namespace {

std::string environment(const char* variable) {
    const char* value = std::getenv(variable);
    return value == nullptr ? std::string() : std::string(value);
}

// The runner and the program, made absolute: the tests run it from the case
// folder.
std::vector<std::string> command_for(const char* program_variable) {
    const std::string program = environment(program_variable);
    if (program.empty()) return {};
    std::vector<std::string> command;
    std::istringstream runner(environment("KOLVANELZ_TOOL_RUNNER"));
    // Splits at whitespace only; quotes have no effect, so a runner path with a space would become
    // two words.
    for (std::string word; runner >> word;) command.push_back(word);
    command.push_back(std::filesystem::absolute(program).string());
    return command;
}

}  // namespace

std::vector<std::string> tool_command() {
    return command_for("KOLVANELZ_TOOL");
}

std::vector<std::string> hold_file_command() {
    return command_for("KOLVANELZ_HOLD_FILE");
}

bool target_is_windows() {
    return environment("KOLVANELZ_TOOL_TARGET") == "windows";
}

std::string native_name(std::string name) {
    // Elsewhere the name is returned unchanged, backslashes included.
    if (target_is_windows()) std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

}  // namespace tool_e2e
