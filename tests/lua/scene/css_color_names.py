#!/usr/bin/python3
# Prints the CSS colour keywords of an independent list (python3-webcolors)
# as "name rrggbb" lines, for the named-colour test to compare against.
import webcolors

for name, value in sorted(webcolors.CSS3_NAMES_TO_HEX.items()):
    print(name, value.lstrip("#").lower())
