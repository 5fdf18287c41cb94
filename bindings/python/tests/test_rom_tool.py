"""The same steps through the module and through the command-line tool
(KOLVANELZ_TOOL) give the same bytes: insert within the space, with
--optimal, moved through --free and through --append with its pointers,
the patches and their application, and refs and free; a refusal has the
same words and writes nothing."""

import contextlib
import json
import os
import subprocess

import pytest

import kolvanelz
from conftest import noise, text
from edit_rom import FREE_FF, make_rom, text_only_optimal_fits

TOOL = os.environ.get("KOLVANELZ_TOOL")
pytestmark = pytest.mark.skipif(not TOOL, reason="KOLVANELZ_TOOL (the scriptable tool) not set")


@pytest.fixture(scope="module")
def rom():
    return make_rom()


def run(*arguments, check=True):
    return subprocess.run([TOOL, *map(str, arguments)], capture_output=True, text=True, check=check)


def hexes(values):
    return [f"{value:X}" for value in values]


@pytest.mark.parametrize(
    "case",
    ["in its space", "optimal", "moved into a free range", "moved past the end", "stored"],
)
def test_insert_gives_the_tools_bytes(tmp_path, rom, case):
    base = tmp_path / "base.bin"
    base.write_bytes(rom.bytes)
    block = rom.blocks[0] if case != "moved past the end" else rom.blocks[1]
    data, options, flags = {
        "in its space": lambda: (text(600, salt=41), {}, []),
        "optimal": lambda: (text_only_optimal_fits(block.packed), {"optimal": True, "fill": 0xFF},
                            ["--optimal", "--fill", "FF"]),
        "moved into a free range": lambda: (
            text(3000, salt=43),
            {"relocate": True, "free": [FREE_FF], "pointers": block.pointers},
            ["--relocate", "--free", f"{FREE_FF[0]:X}-{FREE_FF[1]:X}"]
            + [arg for at in hexes(block.pointers) for arg in ("--pointer", at)],
        ),
        "moved past the end": lambda: (
            text(5000, salt=44),
            {"relocate": True, "append": True, "pointers": block.pointers},
            ["--relocate", "--append"] + [arg for at in hexes(block.pointers) for arg in ("--pointer", at)],
        ),
        "stored": lambda: (noise(30, salt=45), {}, []),
    }[case]()
    (tmp_path / "new.bin").write_bytes(data)
    with pytest.warns(kolvanelz.Note) if case == "stored" else contextlib.nullcontext():
        ours = kolvanelz.insert(rom.bytes, block.offset, data, **options)
    run("insert", base, f"{block.offset:X}", tmp_path / "new.bin", "-o", tmp_path / "out.bin", *flags)
    assert (tmp_path / "out.bin").read_bytes() == ours


def test_a_refusal_has_the_tools_words_and_writes_nothing(tmp_path, rom):
    base = tmp_path / "base.bin"
    base.write_bytes(rom.bytes)
    (tmp_path / "new.bin").write_bytes(b"new text")
    for offset, typed in [(rom.blocks[0].offset + 1, None), (0x8192, "8192")]:
        with pytest.raises(kolvanelz.Error) as refused:
            kolvanelz.insert(rom.bytes, offset, b"new text", typed=typed)
        done = run("insert", base, typed or f"{offset:X}", tmp_path / "new.bin", "-o", tmp_path / "out.bin",
                   check=False)
        assert done.returncode == 1
        assert done.stderr == f"kolvanelz: {base}: {refused.value}\n"
        assert not (tmp_path / "out.bin").exists()


@pytest.mark.parametrize("format", ["bps", "ips"])
def test_patches_are_the_tools_bytes_and_apply_alike(tmp_path, rom, format):
    block = rom.blocks[1]
    edited = kolvanelz.insert(rom.bytes, block.offset, text(5000, salt=46), relocate=True, append=True,
                              pointers=block.pointers)
    (tmp_path / "base.bin").write_bytes(rom.bytes)
    (tmp_path / "edited.bin").write_bytes(edited)
    patch = tmp_path / f"game.{format}"
    run("patch", tmp_path / "base.bin", tmp_path / "edited.bin", "-o", patch)
    assert patch.read_bytes() == kolvanelz.make_patch(rom.bytes, edited, format=format)
    run("apply", tmp_path / "base.bin", patch, "-o", tmp_path / "applied.bin")
    assert (tmp_path / "applied.bin").read_bytes() == kolvanelz.apply_patch(rom.bytes, patch.read_bytes()) == edited


def test_refs_and_free_are_the_tools_lists(tmp_path, rom):
    base = tmp_path / "base.bin"
    base.write_bytes(rom.bytes)
    for block in rom.blocks:
        listed = json.loads(run("refs", base, f"{block.offset:X}", "--json").stdout)
        assert listed == [{"at": r.at, "context": r.context} for r in kolvanelz.refs(rom.bytes, block.offset)]
    listed = json.loads(run("free", base, "--json").stdout)
    fields = ("start", "end", "length", "byte")
    assert listed == [dict(zip(fields, r)) for r in kolvanelz.free_ranges(rom.bytes)]
