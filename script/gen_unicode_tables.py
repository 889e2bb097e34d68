#!/usr/bin/env python3
"""Writes script/unicode_tables.inc, the constant Unicode 14.0.0 tables of the
UTF-8 module: case mappings, widths, grapheme extenders and the classes of the
pattern matcher.

Run by hand when the tables must change:  python3 script/gen_unicode_tables.py
The output is checked in beside this script.

Sources (both must report Unicode 14.0.0):
  * python3's unicodedata: general categories;
  * perl's Unicode::UCD: the derived properties, East Asian Width and the
    simple case mappings. unicodedata does not offer the derived properties,
    its str.lower() and casefold() use the full mappings (not what the module
    needs), and python 3.11 reports East Asian Width F for every unassigned
    code point, where the Unicode data give W to the reserved CJK ranges and N
    elsewhere.
"""
import os
import subprocess
import sys
import unicodedata

VERSION = "14.0.0"
MAX_CODE_POINT = 0x10FFFF

PERL_DUMP = r"""
use strict;
use Unicode::UCD qw(prop_invlist prop_invmap);
print "version ", Unicode::UCD::UnicodeVersion(), "\n";
for my $p (qw(Alphabetic Lowercase Uppercase White_Space Grapheme_Extend
              Default_Ignorable_Code_Point Hex_Digit East_Asian_Width=W
              East_Asian_Width=F East_Asian_Width=A)) {
    my @list = prop_invlist($p);
    print "set $p @list\n";
}
for my $p (qw(Simple_Lowercase_Mapping Simple_Uppercase_Mapping
              Simple_Titlecase_Mapping Simple_Case_Folding)) {
    my ($list, $map, $format, $default) = prop_invmap($p);
    die "unexpected format $format for $p" unless $format eq 'a';
    my @pairs;
    for my $i (0 .. $#$list) {
        next if $map->[$i] eq '0';
        my $end = $i < $#$list ? $list->[$i + 1] - 1 : 0x10FFFF;
        for my $cp ($list->[$i] .. $end) {
            push @pairs, $cp, $map->[$i] + ($cp - $list->[$i]);
        }
    }
    print "map $p @pairs\n";
}
"""


def perl_data():
    out = subprocess.run(["perl", "-e", PERL_DUMP], check=True, capture_output=True, text=True).stdout
    sets, maps, version = {}, {}, None
    for line in out.splitlines():
        kind, name, *numbers = line.split(" ")
        if kind == "version":
            version = name
        elif kind == "set":
            values = [int(n) for n in numbers]
            members = set()
            for i in range(0, len(values), 2):
                end = values[i + 1] if i + 1 < len(values) else MAX_CODE_POINT + 1
                members.update(range(values[i], end))
            sets[name] = members
        elif kind == "map":
            values = [int(n) for n in numbers]
            maps[name] = {values[i]: values[i + 1] for i in range(0, len(values), 2) if values[i] != values[i + 1]}
    if version != VERSION:
        sys.exit(f"perl's Unicode database is {version}, not {VERSION}")
    return sets, maps


def compress_set(members):
    """Greedy (first, last, step) entries over the sorted members: each entry
    takes the next member, the gap to the one after it is its step, and it
    grows while that gap repeats."""
    points = sorted(members)
    entries, i = [], 0
    while i < len(points):
        first = points[i]
        if i + 1 == len(points):
            entries.append((first, first, 1))
            break
        step = points[i + 1] - first
        j = i + 1
        while j + 1 < len(points) and points[j + 1] - points[j] == step:
            j += 1
        entries.append((first, points[j], step))
        i = j + 1
    return entries


def compress_map(mapping):
    """Like compress_set, with the extra rule that all members of an entry move by the same delta."""
    points = sorted(mapping)
    entries, i = [], 0
    while i < len(points):
        first = points[i]
        delta = mapping[first] - first
        if i + 1 == len(points) or mapping[points[i + 1]] - points[i + 1] != delta:
            entries.append((first, first, 1, delta))
            i += 1
            continue
        step = points[i + 1] - first
        j = i + 1
        while (j + 1 < len(points) and points[j + 1] - points[j] == step
               and mapping[points[j + 1]] - points[j + 1] == delta):
            j += 1
        entries.append((first, points[j], step, delta))
        i = j + 1
    return entries


def by_category(predicate):
    return {cp for cp in range(MAX_CODE_POINT + 1) if predicate(unicodedata.category(chr(cp)))}


def main():
    if unicodedata.unidata_version != VERSION:
        sys.exit(f"python's unicodedata is {unicodedata.unidata_version}, not {VERSION}")
    sets, maps = perl_data()
    extend = sets["Grapheme_Extend"]
    graphic = by_category(lambda c: c[0] in "LNPS" or c in ("Zs", "Mc")) - extend
    tables = [
        ("kToLowerEntries", "map", maps["Simple_Lowercase_Mapping"]),
        ("kToUpperEntries", "map", maps["Simple_Uppercase_Mapping"]),
        ("kToTitleEntries", "map", maps["Simple_Titlecase_Mapping"]),
        ("kToFoldEntries", "map", maps["Simple_Case_Folding"]),
        ("kWideEntries", "set", sets["East_Asian_Width=W"] | sets["East_Asian_Width=F"]),
        ("kAmbiguousEntries", "set", sets["East_Asian_Width=A"]),
        ("kExtendEntries", "set", extend),
        ("kIgnorableEntries", "set", sets["Default_Ignorable_Code_Point"]),
        ("kAlphaEntries", "set", sets["Alphabetic"]),
        ("kControlEntries", "set", by_category(lambda c: c in ("Cc", "Cf", "Co"))),
        ("kDigitEntries", "set", by_category(lambda c: c == "Nd")),
        ("kGraphicEntries", "set", graphic),
        ("kLowercaseEntries", "set", sets["Lowercase"]),
        ("kPunctuationEntries", "set", by_category(lambda c: c[0] == "P" or c in ("Sm", "Sc", "Sk"))),
        ("kSpaceEntries", "set", sets["White_Space"]),
        ("kUppercaseEntries", "set", sets["Uppercase"]),
        ("kNumberEntries", "set", by_category(lambda c: c[0] == "N")),
        ("kHexDigitEntries", "set", sets["Hex_Digit"]),
    ]
    lines = [
        "// Generated by script/gen_unicode_tables.py from Unicode " + VERSION + "; do not edit.",
        "// Sets are (first, last, step); mappings add delta to their members.",
        "",
    ]
    for name, kind, data in tables:
        if kind == "map":
            entries = compress_map(data)
            lines.append(f"const MappingEntry {name}[] = {{  // {len(entries)} entries")
            lines += [f"    {{0x{a:X}, 0x{b:X}, {s}, {d}}}," for a, b, s, d in entries]
        else:
            entries = compress_set(data)
            lines.append(f"const RangeEntry {name}[] = {{  // {len(entries)} entries")
            lines += [f"    {{0x{a:X}, 0x{b:X}, {s}}}," for a, b, s in entries]
        lines += ["};", ""]
        print(f"{name}: {len(entries)} entries")
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "unicode_tables.inc")
    with open(target, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
