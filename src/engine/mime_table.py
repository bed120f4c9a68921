#!/usr/bin/env python3
"""Writes the MIME type -> extension table that the second opinion uses.

    mime_table.py FREEDESKTOP_ORG_XML OUTPUT

From freedesktop.org's shared-mime-info database: each type's main glob
(the first "*.ext" it lists) and the same extension for each of its aliases,
since libmagic still says many older names (audio/x-aiff, video/x-flv...).
Types are lower-cased (MIME types ignore case; libmagic says video/MP2T) and
sorted for a binary search. An extension is 1 to 16 ASCII letters or digits:
"*.tar.gz" or "*.so.[0-9]*" name no single extension and are passed over.
"""
import re
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.freedesktop.org/standards/shared-mime-info}"
EXT = re.compile(r"\*\.([A-Za-z0-9]{1,16})")


def main_extension(mime_type):
    for glob in mime_type.iter(NS + "glob"):
        match = EXT.fullmatch(glob.get("pattern", ""))
        if not match:
            continue
        ext = match.group(1)
        # "*.C" (C++) must not become ".c": a glob that only matches in its
        # own case counts only when that case is ours.
        if glob.get("case-sensitive") == "true" and ext != ext.lower():
            continue
        return ext.lower()
    return None


def main():
    source, output = sys.argv[1], sys.argv[2]
    root = ET.parse(source).getroot()
    types, aliases = {}, {}
    for mime_type in root.iter(NS + "mime-type"):
        ext = main_extension(mime_type)
        if ext is None:
            continue
        types[mime_type.get("type").lower()] = ext
        for alias in mime_type.iter(NS + "alias"):
            aliases.setdefault(alias.get("type").lower(), ext)
    # A name that is a type of its own keeps its own extension.
    table = dict(aliases)
    table.update(types)
    if len(types) < 500:
        sys.exit(f"{source}: only {len(types)} types with an extension; not the whole database?")
    safe = re.compile(r"[!-~]+")  # printable, no quotes or backslashes in a type
    lines = []
    for mime in sorted(table):
        if not safe.fullmatch(mime) or '"' in mime or "\\" in mime:
            sys.exit(f"{source}: unexpected type name {mime!r}")
        lines.append(f'{{"{mime}", "{table[mime]}"}},\n')
    with open(output, "w", encoding="ascii") as out:
        out.write(f"// Generated from {source} by mime_table.py: do not edit.\n")
        out.writelines(lines)


if __name__ == "__main__":
    main()
