#!/usr/bin/env python3
"""Every relative link of the project's Markdown pages leads somewhere: the file exists and,
when the link names an anchor (#section), the page it leads to has a heading of that anchor.

usage: links_test.py SOURCE_DIR

Anchors are made from headings as GitHub makes them: the text lowercased, every character
that is not a letter, a digit, a space, '-' or '_' left out, spaces turned into '-', and a
heading met again given -1, -2 ... Links to other sites (http:, https:, mailto:) are not
followed."""

import pathlib
import re
import sys

LINK = re.compile(r"(?<!!)\[[^\]]*\]\(([^)\s]+)\)|!\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")


def prose_lines(text):
    """The page's lines outside fenced code, with their numbers from 1."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, line


def slug(heading):
    kept = "".join(c for c in heading.lower() if c.isalnum() or c in " -_")
    return kept.replace(" ", "-")


def anchors(text):
    seen = {}
    found = set()
    for _, line in prose_lines(text):
        match = HEADING.match(line)
        if not match:
            continue
        base = slug(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def pages(root):
    yield from sorted(root.glob("*.md"))
    yield from sorted((root / "docs").rglob("*.md"))
    yield from sorted((root / "packaging").rglob("*.md"))


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    problems = []
    checked = 0
    cache = {}
    for page in pages(root):
        text = page.read_text(encoding="utf-8")
        for number, line in prose_lines(text):
            # Inline code is no link.
            line = re.sub(r"`[^`]*`", "", line)
            for match in LINK.finditer(line):
                target = match.group(1) or match.group(2)
                if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                    continue
                checked += 1
                path, _, anchor = target.partition("#")
                where = (page.parent / path).resolve() if path else page
                name = f"{page.relative_to(root)}:{number}: {target}"
                if not where.exists():
                    problems.append(f"{name}: no such file")
                    continue
                if anchor:
                    if where.suffix != ".md":
                        problems.append(f"{name}: an anchor into a file that is not a page")
                        continue
                    if where not in cache:
                        cache[where] = anchors(where.read_text(encoding="utf-8"))
                    if anchor not in cache[where]:
                        problems.append(f"{name}: no heading makes the anchor #{anchor}")
    for problem in problems:
        print(problem)
    if checked == 0:
        print("no relative link found: the pages were not where this test looked")
        return 1
    print(f"{checked} links checked, {len(problems)} lead nowhere")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
