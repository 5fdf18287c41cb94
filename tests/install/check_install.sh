#!/usr/bin/env bash
# check_install.sh <way> <build dir> <source dir> <work dir>: one way of
# taking the library as a dependency, tried as a user outside the project
# would, with the programs of consumer/ (C with the short names, C beside
# zlib.h, C++ through kolvanelz.hpp). Each program checks its own results.
#
#   install             installs the build, moves the tree (no file may depend
#                       on where it was installed) and checks what it holds;
#                       the ways below that need an install use that tree
#   find_package        the CMake package, shared library; run as built (the
#                       ROM-editing library's program too)
#   find_package_static the CMake package's static library, also from a
#                       project of C alone
#   pkg_config          kolvanelz.pc; the programs run with no
#                       LD_LIBRARY_PATH (the .pc file's rpath)
#   pkg_config_static   kolvanelz-static.pc, plain cc for the C programs;
#                       zlib linked statically too
#   earlier_programs    programs linked against the earlier versions (the
#                       first version's short names, 1.1's kolvanelz_ names),
#                       alone, before and after a library that needs zlib,
#                       run against this build's libkolvanelz.so.1
#   add_subdirectory    the source tree inside another project: the library
#                       targets alone, no programs, no tests
#   plain_build         cmake -S . -B b && cmake --build b && cmake --install
#                       with GoogleTest, Google Benchmark, CLI11 and
#                       nlohmann-json hidden
#   archive             the release archive of this build (CPack), unpacked
#                       and its programs run
# The static ways delete the shared library after building: the programs
# must run without it.
set -euo pipefail
way=${1:?usage: check_install.sh <way> <build dir> <source dir> <work dir>}
build_dir=$(cd "${2:?}" && pwd)
source_dir=$(cd "${3:?}" && pwd)
work=${4:?}
consumer=$source_dir/tests/install/consumer
prefix=$work/prefix
scratch=$work/$way
mkdir -p "$work"
rm -rf "$scratch"
mkdir -p "$scratch"
unset LD_LIBRARY_PATH

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

run_programs() {  # run_programs <folder>: every consumer program in it
    local program
    for program in consumer consumer_zlib consumer_cxx; do
        "$1/$program" || fail "$program"
    done
}

expect_files() {  # expect_files <tree> <relative path>...
    local tree=$1 path
    shift
    for path in "$@"; do
        [[ -e "$tree/$path" ]] || fail "$path missing from $tree"
    done
}

# Whether the build made kolvanelz and its manual page: the program is
# built by default; the page needs help2man, which CI always has.
expects_man_page() {
    [[ -x "$build_dir/cli/kolvanelz" ]] && { [[ ${CI:-} == true ]] || command -v help2man > /dev/null; }
}

check_man_page() {  # check_man_page <tree>: kolvanelz(1) is there and lists every command
    local page=$1/share/man/man1/kolvanelz.1 command
    [[ -f $page ]] || fail "the manual page kolvanelz(1) is missing from $1"
    grep -q '^\.TH KOLVANELZ "1"' "$page" || fail "$page is no manual page of section 1"
    for command in $("$build_dir/cli/kolvanelz" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p'); do
        grep -q "^\.SS \"kolvanelz $command\"" "$page" || fail "$page does not describe kolvanelz $command"
    done
}

without_shared_library() {  # without_shared_library <tree>: removes every libkolvanelz*.so*
    find "$1" -name 'libkolvanelz*.so*' -delete
    [[ -z "$(find "$1" -name 'libkolvanelz*.so*')" ]] || fail "a shared library is still in $1"
}

libdir_of() {  # the folder of the installed libraries in <tree>
    dirname "$(find "$1" -name 'libkolvanelz.a' | head -n 1)"
}

case $way in
install)
    rm -rf "$prefix" "$work/installed"
    cmake --install "$build_dir" --prefix "$work/installed" > /dev/null
    mv "$work/installed" "$prefix"
    libdir=$(libdir_of "$prefix")
    lib=${libdir#"$prefix"/}
    expect_files "$prefix" include/kolvanelz.h include/kolvanelz.hpp include/kolvanelz_rom.h \
        "$lib/libkolvanelz.so.2" "$lib/libkolvanelz.so.1" "$lib/libkolvanelz.a" "$lib/libkolvanelz_rom.so.1" \
        "$lib/cmake/kolvanelz/kolvanelzConfig.cmake" "$lib/cmake/kolvanelz/kolvanelzConfigVersion.cmake" \
        "$lib/pkgconfig/kolvanelz.pc" "$lib/pkgconfig/kolvanelz-static.pc" \
        share/doc/kolvanelz/LICENSE share/doc/kolvanelz/README.md
    # The library holds only prefixed names; the shim for the first version's
    # programs holds the three short names and needs the library.
    short_names=$(printf '%s\n' compress compressed_size decompress)
    [[ -z "$(nm -D --defined-only "$libdir/libkolvanelz.so.2" | awk '{ print $NF }' | grep -v '^kolvanelz_')" ]] ||
        fail "libkolvanelz.so.2 exports a name without the kolvanelz_ prefix"
    [[ "$(nm -D --defined-only "$libdir/libkolvanelz.so.1" | awk '{ print $NF }' | LC_ALL=C sort)" == "$short_names" ]] ||
        fail "libkolvanelz.so.1 exports more or less than the three short names"
    readelf -d "$libdir/libkolvanelz.so.1" | grep -q 'Shared library: \[libkolvanelz.so.2\]' ||
        fail "libkolvanelz.so.1 does not need libkolvanelz.so.2"
    [[ "$(readlink "$libdir/libkolvanelz.so")" == libkolvanelz.so.2 ]] || fail "-lkolvanelz does not find libkolvanelz.so.2"
    # The licence is named wherever a user meets the package.
    grep -q '^License: MIT' "$libdir/pkgconfig/kolvanelz.pc" || fail "kolvanelz.pc names no licence"
    grep -q 'licence: MIT' "$libdir/cmake/kolvanelz/kolvanelzConfigVersion.cmake" || fail "version file names no licence"
    if expects_man_page; then
        expect_files "$prefix" bin/kolvanelz
        check_man_page "$prefix"
    fi
    # Nothing of the test suite is installed.
    tests=$(find "$prefix" -iname '*test*' -o -iname '*gtest*' -o -iname '*gmock*')
    [[ -z "$tests" ]] || fail "test files installed: $tests"
    ;;
find_package)
    cmake -S "$consumer" -B "$scratch" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
    cmake --build "$scratch" > /dev/null
    run_programs "$scratch"
    "$scratch/consumer_rom" > /dev/null || fail "consumer_rom"
    ;;
find_package_static)
    cp -a "$prefix" "$scratch/prefix"
    cmake -S "$consumer" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$scratch/prefix" -DKOLVANELZ_CONSUMER_STATIC=ON > /dev/null
    cmake --build "$scratch/build" > /dev/null
    cmake -S "$consumer/../consumer_c" -B "$scratch/c_only" -DCMAKE_PREFIX_PATH="$scratch/prefix" > /dev/null
    cmake --build "$scratch/c_only" > /dev/null
    without_shared_library "$scratch/prefix"
    run_programs "$scratch/build"
    "$scratch/c_only/consumer" || fail "consumer of a C-only project"
    ;;
pkg_config)
    export PKG_CONFIG_PATH=$(libdir_of "$prefix")/pkgconfig
    [[ "$(pkg-config --modversion kolvanelz)" == "$(pkg-config --modversion kolvanelz-static)" ]] ||
        fail "the two .pc files disagree on the version"
    # Built exactly as a user types it; zlib first, as the clash was found.
    cc "$consumer/consumer.c" $(pkg-config --cflags --libs kolvanelz) -o "$scratch/consumer"
    cc "$consumer/consumer_zlib.c" -lz $(pkg-config --cflags --libs kolvanelz) -o "$scratch/consumer_zlib"
    c++ -std=c++20 "$consumer/consumer.cpp" $(pkg-config --cflags --libs kolvanelz) -o "$scratch/consumer_cxx"
    run_programs "$scratch"
    # The other order: zlib's compress is still zlib's (the library has no
    # short names).
    cc "$consumer/consumer_zlib.c" $(pkg-config --cflags --libs kolvanelz) -lz -o "$scratch/consumer_zlib"
    "$scratch/consumer_zlib" || fail "consumer_zlib with -lkolvanelz before -lz"
    # A program of the short names beside zlib, in either order: it calls
    # the kolvanelz_ symbols, never an unprefixed compress.
    cc "$consumer/consumer.c" -lz $(pkg-config --cflags --libs kolvanelz) -o "$scratch/short_then_z"
    cc "$consumer/consumer.c" $(pkg-config --cflags --libs kolvanelz) -lz -o "$scratch/z_then_short"
    for program in short_then_z z_then_short; do
        "$scratch/$program" > /dev/null || fail "consumer.c linked beside zlib ($program)"
        ! readelf --dyn-syms -W "$scratch/$program" | grep -q -E ' (compress|decompress|compressed_size)$' ||
            fail "$program imports a short name"
    done
    ;;
pkg_config_static)
    cp -a "$prefix" "$scratch/prefix"
    export PKG_CONFIG_PATH=$(libdir_of "$scratch/prefix")/pkgconfig
    cc "$consumer/consumer.c" $(pkg-config --cflags --libs kolvanelz-static) -o "$scratch/consumer"
    # zlib's archive too, after ours: no member of ours may stand in for its
    # compress (the static library has no short names).
    cc "$consumer/consumer_zlib.c" $(pkg-config --cflags --libs kolvanelz-static) -Wl,-Bstatic -lz -Wl,-Bdynamic \
        -o "$scratch/consumer_zlib"
    c++ -std=c++20 "$consumer/consumer.cpp" $(pkg-config --cflags --libs kolvanelz-static) -o "$scratch/consumer_cxx"
    without_shared_library "$scratch/prefix"
    run_programs "$scratch"
    ;;
earlier_programs)
    # Linked against a stand-in of the earlier libkolvanelz.so.1 (unversioned
    # names, as the earlier versions exported them), run against this
    # build's: the same results as a program built today. zlib_user is a
    # library that needs zlib, as libpng does: the loader meets zlib's
    # compress among its needs, after the libraries the program needs itself.
    mkdir "$scratch/earlier"
    cc -shared -fPIC -Wl,-soname,libkolvanelz.so.1 "$consumer/earlier_library.c" -o "$scratch/earlier/libkolvanelz.so"
    cc -shared -fPIC -Wl,--no-as-needed "$consumer/zlib_user.c" -lz -o "$scratch/earlier/libzlib_user.so"
    earlier() {  # earlier <name> <cc arguments...>: links one program against the stand-in
        local name=$1
        shift
        cc "$@" -L"$scratch/earlier" -Wl,--no-as-needed -Wl,-rpath,"$scratch/earlier" -o "$scratch/$name"
        readelf -d "$scratch/$name" | grep -q 'Shared library: \[libkolvanelz.so.1\]' || fail "$name does not need libkolvanelz.so.1"
    }
    program=$consumer/earlier_program.c
    earlier first_alone "$program" -lkolvanelz
    earlier first_zlib_user_first -DEARLIER_ZLIB_USER "$program" -lzlib_user -lkolvanelz
    earlier first_zlib_user_after -DEARLIER_ZLIB_USER "$program" -lkolvanelz -lzlib_user
    earlier first_zlib_after "$program" -lkolvanelz -lz
    earlier prefixed_alone -DEARLIER_PREFIXED_NAMES "$program" -lkolvanelz
    earlier prefixed_zlib_user_first -DEARLIER_PREFIXED_NAMES -DEARLIER_ZLIB_USER "$program" -lzlib_user -lkolvanelz
    readelf --dyn-syms -W "$scratch/first_alone" | grep -q ' compress$' ||
        fail "the earlier program does not import the unversioned compress"
    # The stand-in's folder stays on the run path for the zlib user; this
    # build's libraries come first.
    rm "$scratch/earlier/libkolvanelz.so"
    for name in first_alone first_zlib_user_first first_zlib_user_after first_zlib_after prefixed_alone \
        prefixed_zlib_user_first; do
        LD_LIBRARY_PATH=$(libdir_of "$prefix") "$scratch/$name" > /dev/null || fail "earlier program $name"
    done
    ;;
add_subdirectory)
    cmake -S "$consumer" -B "$scratch" -DKOLVANELZ_SOURCE_DIR="$source_dir" \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON > /dev/null
    cmake --build "$scratch" > /dev/null
    run_programs "$scratch"
    "$scratch/consumer_rom" > /dev/null || fail "consumer_rom"
    # The subproject built its libraries and nothing else.
    programs=$(find "$scratch/kolvanelz" -name CMakeFiles -prune -o -type f -perm -u+x ! -name '*.so*' -print)
    [[ -z "$programs" ]] || fail "the subproject built programs: $programs"
    ctest --test-dir "$scratch" -N | grep -q 'Total Tests: 0' || fail "the subproject added tests"
    ;;
plain_build)
    log=$scratch/configure.log
    cmake -S "$source_dir" -B "$scratch/build" \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON > "$log" 2>&1 ||
        { cat "$log"; fail "configure"; }
    cmake --build "$scratch/build" -j 2 > /dev/null
    cmake --install "$scratch/build" --prefix "$scratch/prefix" > /dev/null
    expect_files "$scratch/prefix" bin/cui_kolvanelz include/kolvanelz.h include/kolvanelz.hpp
    if [[ -e "$source_dir/cli/CMakeLists.txt" ]]; then
        grep -q 'kolvanelz tool is left out' "$log" || fail "no word that the kolvanelz tool was left out"
    fi
    # Programs only: no test, no benchmark.
    programs=$(find "$scratch/build" -name CMakeFiles -prune -o -type f -perm -u+x ! -name '*.so*' -printf '%f\n' |
        LC_ALL=C sort | tr '\n' ' ')
    [[ $programs == "cui_kolvanelz " ]] || fail "a plain build built: $programs"
    ;;
archive)
    cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch" > /dev/null
    archives=("$scratch"/kolvanelz-*.tar.gz)
    [[ ${#archives[@]} == 1 && -f "${archives[0]}" ]] || fail "expected one .tar.gz, found: ${archives[*]}"
    name=$(basename "${archives[0]}" .tar.gz)
    [[ $name == kolvanelz-$(sed -n 's/^#define KOLVANELZ_VERSION_STRING "\(.*\)"$/\1/p' \
        "$source_dir/codec/include/kolvanelz.h")-* ]] || fail "archive $name is not of the header's version"
    mkdir "$scratch/unpacked"
    tar -xzf "${archives[0]}" -C "$scratch/unpacked"
    tree=$scratch/unpacked/$name
    expect_files "$tree" bin/cui_kolvanelz include/kolvanelz.h include/kolvanelz.hpp \
        share/doc/kolvanelz/LICENSE share/doc/kolvanelz/README.md
    if expects_man_page; then check_man_page "$tree"; fi
    libdir=$(libdir_of "$tree")
    expect_files "$libdir" libkolvanelz.so.2 libkolvanelz.so.1 libkolvanelz_rom.so.1 pkgconfig/kolvanelz.pc \
        cmake/kolvanelz/kolvanelzConfig.cmake
    # The unpacked tool finds its library beside it, and unpacks the sample.
    cp "$source_dir/samples/kolvane_sample.bin" "$scratch/"
    (cd "$scratch" && "$tree/bin/cui_kolvanelz" kolvane_sample.bin 1000 > /dev/null)
    cmp "$scratch/kolvane_sample.1000.bin" "$source_dir/samples/sample_text.txt" ||
        fail "the archive's tool unpacked the sample wrongly"
    ;;
*)
    fail "unknown way: $way"
    ;;
esac
echo "ok: $way"
