#!/usr/bin/env python3
"""Prints the Unicode 14.0.0 reference data that the table sweep compares the
UTF-8 module's compiled tables against, one property per line:

    set NAME first-last first-last ...
    map NAME cp:mapped cp:mapped ...      (only code points that change)

Sources, chosen apart from the table generator where possible:
  * python's unicodedata for general categories, East Asian Width of assigned
    code points, Lowercase and Uppercase (str.islower/isupper on one character
    are exactly those properties) and the case mappings of every character
    whose full mapping is a single character (then it equals the simple one);
  * perl's regular expressions (\\p{...}) for Alphabetic, White_Space,
    Grapheme_Extend, Default_Ignorable_Code_Point, Hex_Digit, the East Asian
    Width of unassigned code points, and the simple mappings of the few
    characters whose full mapping has several characters.
"""
import subprocess
import sys
import unicodedata

MAX = 0x10FFFF


def ranges(members):
    out, start, prev = [], None, None
    for cp in sorted(members):
        if start is None:
            start = prev = cp
        elif cp == prev + 1:
            prev = cp
        else:
            out.append(f"{start:X}-{prev:X}")
            start = prev = cp
    if start is not None:
        out.append(f"{start:X}-{prev:X}")
    return " ".join(out)


PERL = r"""
binmode STDOUT;
my @props = qw(Alphabetic White_Space Grapheme_Extend Default_Ignorable_Code_Point Hex_Digit
               East_Asian_Width=Wide East_Asian_Width=Fullwidth East_Asian_Width=Ambiguous);
for my $p (@props) {
    my $re = qr/\p{$p}/;
    my @members;
    for my $cp (0 .. 0x10FFFF) {
        next if $cp >= 0xD800 && $cp <= 0xDFFF;
        push @members, $cp if chr($cp) =~ $re;
    }
    print "set $p @members\n";
}
# The simple mappings of the characters named on standard input.
use Unicode::UCD qw(charinfo casefold);
my @cps = split ' ', scalar <STDIN>;
for my $field (qw(lower upper title fold)) {
    my @pairs;
    for my $cp (@cps) {
        my $to;
        if ($field eq 'fold') {
            my $f = casefold($cp);
            $to = ($f && ($f->{status} eq 'C' || $f->{status} eq 'S')) ? hex($f->{mapping})
                : ($f && $f->{status} eq 'F' && $f->{simple} ne '') ? hex($f->{simple}) : $cp;
        } else {
            my $info = charinfo($cp);
            $to = ($info && $info->{$field} ne '') ? hex($info->{$field}) : $cp;
        }
        push @pairs, "$cp:$to";
    }
    print "simple $field @pairs\n";
}
"""


def main():
    if unicodedata.unidata_version != "14.0.0":
        sys.exit("python's unicodedata is not Unicode 14.0.0")
    chars = [chr(cp) for cp in range(MAX + 1)]
    category = [unicodedata.category(c) for c in chars]
    surrogate = lambda cp: 0xD800 <= cp <= 0xDFFF

    maps = {"lower": {}, "upper": {}, "title": {}, "fold": {}}
    multi = set()
    for cp, c in enumerate(chars):
        if surrogate(cp):
            continue
        for name, full in (("lower", c.lower()), ("upper", c.upper()), ("title", c.title()), ("fold", c.casefold())):
            if len(full) == 1:
                if ord(full) != cp:
                    maps[name][cp] = ord(full)
            else:
                multi.add(cp)

    perl = subprocess.run(["perl", "-CS", "-e", PERL], input=" ".join(str(cp) for cp in sorted(multi)) + "\n",
                          check=True, capture_output=True, text=True).stdout
    perl_sets = {}
    for line in perl.splitlines():
        kind, name, *items = line.split(" ")
        if kind == "set":
            perl_sets[name] = {int(x) for x in items}
        else:
            for item in items:
                cp, to = (int(x) for x in item.split(":"))
                full = {"lower": chars[cp].lower(), "upper": chars[cp].upper(), "title": chars[cp].title(),
                        "fold": chars[cp].casefold()}[name]
                if len(full) != 1 and to != cp:
                    maps[name][cp] = to

    wide = set()
    ambiguous = set()
    for cp in range(MAX + 1):
        if category[cp] == "Cn":
            continue  # python 3.11 reports F for every unassigned code point
        w = unicodedata.east_asian_width(chars[cp])
        if w in ("W", "F"):
            wide.add(cp)
        elif w == "A":
            ambiguous.add(cp)
    unassigned = {cp for cp in range(MAX + 1) if category[cp] == "Cn"}
    wide |= (perl_sets["East_Asian_Width=Wide"] | perl_sets["East_Asian_Width=Fullwidth"]) & unassigned
    ambiguous |= perl_sets["East_Asian_Width=Ambiguous"] & unassigned

    extend = perl_sets["Grapheme_Extend"]
    sets = {
        "wide": wide,
        "ambiguous": ambiguous,
        "extend": extend,
        "ignorable": perl_sets["Default_Ignorable_Code_Point"],
        "alpha": perl_sets["Alphabetic"],
        "control": {cp for cp in range(MAX + 1) if category[cp] in ("Cc", "Cf", "Co")},
        "digit": {cp for cp in range(MAX + 1) if category[cp] == "Nd"},
        "graphic": {cp for cp in range(MAX + 1)
                    if (category[cp][0] in "LNPS" or category[cp] in ("Zs", "Mc")) and cp not in extend},
        "lowercase": {cp for cp in range(MAX + 1) if not surrogate(cp) and chars[cp].islower()},
        "punctuation": {cp for cp in range(MAX + 1) if category[cp][0] == "P" or category[cp] in ("Sm", "Sc", "Sk")},
        "space": perl_sets["White_Space"],
        "uppercase": {cp for cp in range(MAX + 1) if not surrogate(cp) and chars[cp].isupper()},
        "number": {cp for cp in range(MAX + 1) if category[cp][0] == "N"},
        "hexdigit": perl_sets["Hex_Digit"],
    }
    for name, members in sets.items():
        print(f"set {name} {ranges(members)}")
    for name, mapping in maps.items():
        print(f"map {name} " + " ".join(f"{cp:X}:{to:X}" for cp, to in sorted(mapping.items())))


if __name__ == "__main__":
    main()
