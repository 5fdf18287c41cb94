"""Builds the kolvanelz extension against the repository's own C library.

build_ext first builds the shared library with CMake (Release, the library
alone) from the repository this folder lies in, then links the extension
against it and puts the library beside the extension in the package, where
the extension finds it through its run path ($ORIGIN): the installed module
needs no LD_LIBRARY_PATH and no system-wide copy of the library.

KOLVANELZ_SOURCE_DIR names another checkout of the repository to build from.
"""

import os
import shutil
import subprocess
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
SOURCE_DIR = Path(os.environ.get("KOLVANELZ_SOURCE_DIR", HERE.parent.parent)).resolve()
# The library's own SONAME, which the extension needs (libkolvanelz.so.1 is
# the first names' shim for earlier programs; the extension never needs it).
LIBRARY_SONAME = "libkolvanelz.so.2"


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
        subprocess.run(
            ["cmake", "--build", str(library_build), "--target", "kolvanelz", "-j", str(os.cpu_count() or 2)],
            check=True,
        )
        library = next(library_build.rglob(LIBRARY_SONAME))
        for extension in self.extensions:
            extension.library_dirs.append(str(library.parent))
        super().run()
        # Beside the extension, under the name its run path looks up.
        package_dir = Path(self.get_ext_fullpath("kolvanelz._kolvanelz")).parent
        shutil.copyfile(library.resolve(), package_dir / LIBRARY_SONAME)

    def get_outputs(self):
        package_dir = Path(self.get_ext_fullpath("kolvanelz._kolvanelz")).parent
        return super().get_outputs() + [str(package_dir / LIBRARY_SONAME)]


setup(
    ext_modules=[
        Extension(
            "kolvanelz._kolvanelz",
            sources=["kolvanelz/_kolvanelz.c"],
            include_dirs=[str(SOURCE_DIR / "codec" / "include")],
            libraries=["kolvanelz"],
            runtime_library_dirs=["$ORIGIN"],
            extra_compile_args=["-std=c11", "-Wall", "-Wextra", "-Werror"],
        )
    ],
    cmdclass={"build_ext": BuildWithLibrary},
)
