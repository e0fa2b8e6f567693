#!/usr/bin/env python3
"""Checks that every relative link in the README and the pages under docs/ resolves: the file
exists and, for a link into a Markdown page, the anchor names one of its headings."""
import pathlib
import re
import sys

LINK = re.compile(r'\[[^\]]*\]\(([^)\s]+)\)')


def prose_lines(text):
    """The lines outside fenced and indented code blocks, with inline code removed."""
    fenced = False
    for number, line in enumerate(text.split('\n'), 1):
        if line.lstrip().startswith('```'):
            fenced = not fenced
            continue
        if fenced or line.startswith('    ') and not line.lstrip().startswith(('-', '*', '|')):
            continue
        yield number, re.sub(r'`[^`]*`', '', line)


def anchors(path):
    """The anchors a Markdown renderer gives the page's headings (a repeated one gets -1, -2...)."""
    seen = {}
    for _, line in prose_lines(path.read_text(encoding='utf-8')):
        match = re.match(r'#{1,6} (.*)', line)
        if not match:
            continue
        slug = re.sub(r'[^\w\- ]', '', match.group(1).strip().lower()).replace(' ', '-')
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        yield slug if count == 0 else f'{slug}-{count}'


def broken_links(root):
    pages = [root / 'README.md'] + sorted((root / 'docs').glob('*.md'))
    for page in pages:
        for number, line in prose_lines(page.read_text(encoding='utf-8')):
            for target in LINK.findall(line):
                if re.match(r'[a-z]+:', target):
                    continue
                path, _, anchor = target.partition('#')
                file = (page.parent / path).resolve() if path else page
                where = f'{page.relative_to(root)}:{number}: {target}'
                if not file.exists():
                    yield f'{where}: no such file'
                elif anchor and file.suffix == '.md' and anchor not in set(anchors(file)):
                    yield f'{where}: no heading with that anchor'


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    broken = list(broken_links(root))
    for line in broken:
        print(line)
    if broken:
        return 1
    print('every relative link resolves')
    return 0


if __name__ == '__main__':
    sys.exit(main())
