"""generate.py FOLDER TABLE...: compiles enumeration tables into lookups.h and lookups.cpp.

docs/enumerations.md describes the tables, hash_index.h what they become.
"""
import itertools
import pathlib
import sys

KEY_TYPES = {"code": "uint64_t", "text": "std::string_view"}
TEXT = KEY_TYPES["text"]
IMPORTED = ".imported"
ESCAPES = [chr(b) if 32 <= b < 127 and chr(b) not in '"\\?' else f"\\{b:03o}" for b in range(256)]


def parse_cell(cell, cpp_type):
    if not cell or cell != cell.strip():
        raise ValueError("a cell is empty or has a bare blank at an end (write \\x20)")
    if cpp_type == TEXT:
        return cell.replace("\\x20", " ").encode()
    return float(cell) if cpp_type == "float" else int(cell, 0)


def read_lines(path):
    """Yields the number and the cells of each line that is no comment."""
    for number, line in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
        if line and not line.startswith("#"):
            yield number, line.split("\t")


class Table:
    def __init__(self, name, paths):
        """Of two files that give one key, the later wins."""
        self.name = name
        _, self.heading = next(read_lines(paths[0]))
        self.key_count = sum(title in KEY_TYPES for title in self.heading)
        self.types = [KEY_TYPES.get(title) or title.partition(":")[2] or TEXT
                      for title in self.heading]
        rows = {}
        for path in paths:
            rows.update(self.read(path))
        self.keys = list(rows)
        self.columns = list(zip(*rows.values()))

    def read(self, path):
        lines = read_lines(path)
        if next(lines)[1] != self.heading:
            sys.exit(f"{path}: the files of {self.name} differ in their headings")
        rows = {}
        for number, cells in lines:
            try:
                if len(cells) != len(self.types):
                    raise ValueError(f"expected {len(self.types)} cells")
                row = tuple(map(parse_cell, cells, self.types))
                if rows.setdefault(row[:self.key_count], row) is not row:
                    raise ValueError("repeated key")
            except ValueError as error:
                sys.exit(f"{path}:{number}: {error}")
        return rows

    def is_direct(self):
        """A single code key that is smaller than the slot count is its own slot."""
        return (self.key_count == 1 and self.types[0] == KEY_TYPES["code"]
                and all(0 <= key < self.slot_count() for key, in self.keys))

    def slot_count(self):
        return 1 << (len(self.keys) * 3 // 2).bit_length()

    def slots(self):
        slots = [0] * self.slot_count()
        if self.is_direct():
            for row, (code,) in enumerate(self.keys):
                slots[code] = row + 1
            return slots
        for row, key in enumerate(self.keys):
            at = (hash_key(key) >> 32) * len(slots) >> 32
            while slots[at]:
                at = (at + 1) % len(slots)
            slots[at] = row + 1
        return slots

    def lookups(self):
        """Yields the signature of each lookup and the column that it returns."""
        parameters = ", ".join(f"{self.types[i]} key{i}" for i in range(self.key_count))
        for i in range(self.key_count, len(self.heading)):
            for name in self.heading[i].partition(":")[0].split(","):
                yield f"std::optional<{self.types[i]}> {name}({parameters})", i

    def data(self):
        yield array("uint32_t", f"{self.name}Slots", self.slots())
        for i, (cpp_type, cells) in enumerate(zip(self.types, self.columns)):
            if cpp_type == TEXT:
                pool = "".join(map(ESCAPES.__getitem__, b"".join(cells)))
                yield f'constexpr char {self.name}Pool{i}[] = "{pool}";\n'
                cpp_type, cells = "uint32_t", itertools.accumulate(map(len, cells), initial=0)
            elif cpp_type == "uint64_t" and max(cells) < 1 << 32:
                cpp_type = "uint32_t"
            yield array(cpp_type, f"{self.name}Column{i}", cells)

    def cell(self, i, row):
        column = f"{self.name}Column{i}"
        if self.types[i] == TEXT:
            return f"TextAt({self.name}Pool{i}, {column}, {row})"
        return f"{column}[{row}]"

    def functions(self):
        hashed = "0"
        for i in range(self.key_count):
            hashed = f"Mix({hashed}, key{i})"
        matches = " && ".join(f"{self.cell(i, 'at')} == key{i}" for i in range(self.key_count))
        find = (f"DirectRow({self.name}Slots, key0)" if self.is_direct() else
                f"FindRow({self.name}Slots, {hashed}, [=](uint32_t at) {{ return {matches}; }})")
        for signature, column in self.lookups():
            yield f"""
{signature} {{
  const auto row = {find};
  if (!row) return std::nullopt;
  return {self.cell(column, '*row')};
}}
"""


def hash_key(key):
    hashed = 0
    for cell in key:
        for code in cell if isinstance(cell, bytes) else [cell]:
            hashed = (hashed ^ code) * 0x9E3779B97F4A7C15 % (1 << 64)
    return hashed


def array(cpp_type, name, numbers):
    suffix = "f" if cpp_type == "float" else "u"
    return f"constexpr {cpp_type} {name}[] = {{{f'{suffix},'.join(map(str, numbers))}{suffix}}};\n"


def write_if_changed(path, text):
    """Leaves an unchanged header alone, so that editing a row does not rebuild its readers."""
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


def main(folder, *files):
    paths = {}
    for path in sorted(map(pathlib.Path, files), key=lambda path: IMPORTED not in path.suffixes):
        paths.setdefault(path.stem.removesuffix(IMPORTED), []).append(path)
    tables = [Table(name, paths[name]) for name in sorted(paths)]
    declarations = "".join(f"{signature};\n" for t in tables for signature, _ in t.lookups())
    data = "".join(text for table in tables for text in table.data())
    functions = "".join(text for table in tables for text in table.functions())

    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    write_if_changed(folder / "lookups.h", f"""// Generated from src/netenum/tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace marrowgate::netenum {{
{declarations}}}
""")
    (folder / "lookups.cpp").write_text(f"""// Generated from src/netenum/tables.
#include "netenum/lookups.h"

#include "netenum/hash_index.h"

namespace marrowgate::netenum {{
namespace {{
{data}}}
{functions}}}
""")


main(*sys.argv[1:])
