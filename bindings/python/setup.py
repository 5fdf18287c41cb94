"""Builds the kolvanelz extensions against the repository's own C libraries.

build_ext first builds the shared libraries with CMake (Release, the
libraries alone) from the repository this folder lies in: the codec
(kolvanelz, behind kolvanelz._kolvanelz) and the ROM-editing library
(kolvanelz_rom, behind kolvanelz._rom). It links the extensions against
them and puts every library beside the extensions in the package, under
the names (SONAMEs) the build gave them, where the extensions and the ROM
library find them through their run paths ($ORIGIN): the installed module
needs no LD_LIBRARY_PATH and no system-wide copy of the libraries.

KOLVANELZ_SOURCE_DIR names another checkout of the repository to build from.
"""

import os
import re
import shutil
import subprocess
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
SOURCE_DIR = Path(os.environ.get("KOLVANELZ_SOURCE_DIR", HERE.parent.parent)).resolve()
LIBRARY_TARGETS = ["kolvanelz", "kolvanelz_rom"]
# What a run path looks up: lib<name>.so.<major>, whatever the major is (the
# fully versioned files and the bare .so links are not needed beside it).
SONAME = re.compile(r"^libkolvanelz\w*\.so\.\d+$")


class BuildWithLibrary(build_ext):
    def run(self):
        library_build = Path(self.build_temp).resolve() / "library"
        subprocess.run(
            [
                "cmake", "-S", str(SOURCE_DIR), "-B", str(library_build),
                "-DCMAKE_BUILD_TYPE=Release",
                "-DKOLVANELZ_BUILD_TOOL=OFF", "-DKOLVANELZ_BUILD_TESTS=OFF",
            ],
            check=True,
        )
        # The libraries of an earlier build of this folder go first (relinking
        # them is quick), so that no library of another layout or SONAME is
        # found below and shipped.
        for stale in self.shared_libraries(library_build):
            stale.unlink()
        jobs = str(min(os.cpu_count() or 2, 6))
        subprocess.run(
            ["cmake", "--build", str(library_build), "--target", *LIBRARY_TARGETS, "-j", jobs],
            check=True,
        )
        libraries = self.built_libraries(library_build)
        for extension in self.extensions:
            extension.library_dirs.extend(sorted({str(library.parent) for library in libraries}))
        super().run()
        package_dir = Path(self.get_ext_fullpath("kolvanelz._kolvanelz")).parent
        for stale in package_dir.glob("libkolvanelz*.so*"):
            stale.unlink()
        for library in libraries:
            shutil.copyfile(library.resolve(), package_dir / library.name)

    @staticmethod
    def shared_libraries(library_build):
        """The build's shared libraries and their links."""
        return [path for path in library_build.rglob("libkolvanelz*.so*") if "CMakeFiles" not in path.parts]

    @classmethod
    def built_libraries(cls, library_build):
        """Every shared library of the build under its SONAME, one of each name."""
        found = {}
        for path in sorted(cls.shared_libraries(library_build)):
            if SONAME.match(path.name):
                found.setdefault(path.name, path)
        for target in LIBRARY_TARGETS:
            if not any(name.startswith(f"lib{target}.so.") for name in found):
                raise RuntimeError(f"the CMake build made no lib{target}.so.N in {library_build}")
        return list(found.values())

    def get_outputs(self):
        package_dir = Path(self.get_ext_fullpath("kolvanelz._kolvanelz")).parent
        return super().get_outputs() + [str(path) for path in sorted(package_dir.glob("libkolvanelz*.so.*"))]


C_FLAGS = ["-std=c11", "-Wall", "-Wextra", "-Werror"]

setup(
    ext_modules=[
        Extension(
            "kolvanelz._kolvanelz",
            sources=["kolvanelz/_kolvanelz.c"],
            include_dirs=[str(SOURCE_DIR / "codec" / "include")],
            libraries=["kolvanelz"],
            runtime_library_dirs=["$ORIGIN"],
            extra_compile_args=C_FLAGS,
        ),
        Extension(
            "kolvanelz._rom",
            sources=sorted(str(path.relative_to(HERE)) for path in (HERE / "extension").glob("*.c")),
            depends=[str((HERE / "extension" / "rom_common.h").relative_to(HERE))],
            include_dirs=[str(SOURCE_DIR / "codec" / "include"), str(SOURCE_DIR / "rom" / "include")],
            libraries=["kolvanelz_rom", "kolvanelz"],
            runtime_library_dirs=["$ORIGIN"],
            extra_compile_args=C_FLAGS,
        ),
    ],
    cmdclass={"build_ext": BuildWithLibrary},
)
