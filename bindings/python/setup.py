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
LIBRARY_SONAME = "libkolvanelz.so.1"
SHORT_NAMES_SONAME = "libkolvanelz_short_names.so.1"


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
        # Beside the extension, under the names its run path looks up: the
        # library and the one of the first names that it needs.
        package_dir = Path(self.get_ext_fullpath("kolvanelz._kolvanelz")).parent
        for soname in self.library_sonames(library.parent):
            shutil.copyfile((library.parent / soname).resolve(), package_dir / soname)

    @staticmethod
    def library_sonames(folder):
        return [LIBRARY_SONAME] + [name for name in (SHORT_NAMES_SONAME,) if (folder / name).exists()]

    def get_outputs(self):
        package_dir = Path(self.get_ext_fullpath("kolvanelz._kolvanelz")).parent
        return super().get_outputs() + [
            str(package_dir / name) for name in (LIBRARY_SONAME, SHORT_NAMES_SONAME) if (package_dir / name).exists()
        ]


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
