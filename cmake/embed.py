"""embed.py OUTPUT NAMESPACE FUNCTION FILE...: writes data files as one constant C++ array."""
import os
import pathlib
import sys


def literal(data):
    text = "".join(chr(b) if 32 <= b < 127 and chr(b) not in '"\\?' else f"\\{b:03o}" for b in data)
    return f'{{"{text}", {len(data)}}}'


output, namespace, function, *files = sys.argv[1:]
rows = "".join(f"      {{{literal(name.encode())}, {literal(pathlib.Path(name).read_bytes())}}},\n"
               for name in sorted(map(os.path.relpath, files)))
pathlib.Path(output).write_text(f"""#include "base/embedded_file.h"

namespace {namespace} {{
std::span<const base::EmbeddedFile> {function}() {{
  static constexpr base::EmbeddedFile kFiles[] = {{
{rows}  }};
  return kFiles;
}}
}}
""")
