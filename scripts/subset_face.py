#!/usr/bin/python3
"""Subsets one face of an installed font to the characters of a text file, under a family name
of its own: the window's faces, at build time (src/app/qt/CMakeLists.txt).

Usage: subset_face.py FONT INDEX GLYPHS OUT FAMILY

FONT is a font file or an OpenType collection, INDEX the face in it, GLYPHS a UTF-8 file of the
characters to keep, OUT the subset's file and FAMILY its family name. Outlines, hinting and the
layout tables of the kept glyphs stay as they are, so a kept glyph draws as in the original. The
copyright and licence records stay; the names become FAMILY's, since a modified font must not
pass for the original (and "Noto" is a trademark)."""

import sys

from fontTools import subset


def main(argv):
    if len(argv) != 6:
        sys.stderr.write(__doc__)
        return 2
    source, index, glyphs, out, family = argv[1], int(argv[2]), argv[3], argv[4], argv[5]
    options = subset.Options()
    options.font_number = index
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.layout_features = ["*"]
    options.hinting = True
    options.notdef_outline = True
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    with open(glyphs, encoding="utf-8") as text:
        subsetter.populate(text=text.read())
    subsetter.subset(font)
    # Family (1, 16), unique id (3), full name (4) and PostScript name (6).
    names = font["name"]
    original = names.getDebugName(16) or names.getDebugName(1)
    style = names.getDebugName(17) or names.getDebugName(2)
    postscript = family.replace(" ", "") + "-" + style.replace(" ", "")
    for record in names.names:
        if record.nameID in (1, 3, 4, 16):
            record.string = record.toUnicode().replace(original, family)
        elif record.nameID == 6:
            record.string = postscript
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FullName = names.getDebugName(4)
        top.FamilyName = family
    subset.save_font(font, out, options)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
