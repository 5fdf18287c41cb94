// kolvanelz tiles in a build made without libpng (the Windows build: no
// libpng is at hand for the cross-compiler): the command is listed, and
// refuses at once, before it reads or writes anything.
#include "cli_error.hpp"
#include "commands.hpp"

namespace kolvanelz_cli {

int run_tiles(const TilesOptions&) {
    throw data_error(
        "tiles: not available in this build (it was made without libpng, as the Windows build is); "
        "the Linux build has it");
}

}  // namespace kolvanelz_cli
