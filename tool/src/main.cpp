// cui_kolvanelz: unpacks the packed block at an offset of a file, or packs a
// whole file into one block.
#include <new>

#include "front_end.hpp"
#include "platform.hpp"
#include "unhandled_error.hpp"

int main(int argc, char** argv) {
    cui::platform::prepare_console();
    try {
        cui::run_front_end(cui::platform::command_line_arguments(argc, argv));
    } catch (const cui::UnhandledError& error) {
        cui::report_unhandled_error(error);
        return cui::unhandled_error_exit_status;
    } catch (const std::bad_alloc&) {
        cui::report_unhandled_error(cui::out_of_memory_error(cui::RaiseSite::tool_text));
        return cui::unhandled_error_exit_status;
    }
    return 0;
}
