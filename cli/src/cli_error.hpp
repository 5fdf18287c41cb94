// The program's failures: an exception that carries the exit status (1 for a
// file or data fault, 2 for a usage fault) and the message, which main()
// prints as "kolvanelz: <message>" on standard error.
#pragma once

#include <stdexcept>
#include <string>

namespace kolvanelz_cli {

enum ExitStatus : int { exit_ok = 0, exit_data_error = 1, exit_usage_error = 2 };

class CliError : public std::runtime_error {
  public:
    CliError(ExitStatus status, const std::string& message) : std::runtime_error(message), status_(status) {}
    ExitStatus status() const { return status_; }

  private:
    ExitStatus status_;
};

inline CliError data_error(const std::string& message) {
    return CliError(exit_data_error, message);
}
inline CliError usage_error(const std::string& message) {
    return CliError(exit_usage_error, message);
}

// "kolvanelz: <message>" on standard error, for notes and warnings that do
// not end the run; -q (--quiet) silences them.
void note(const std::string& message);

// The same for a failure, which -q never silences: the one that ends the
// run, and each of many (one input of a batch, one entry of a list) before
// the run ends on them.
void report_failure(const std::string& message);

}  // namespace kolvanelz_cli
