"""The fenced code blocks of the README, by section.

A block fenced as ```sh holds commands a reader runs as they stand; other
blocks (```text, or no language) hold output, file contents or commands
with parts the reader fills in.  A section is everything below a "## "
heading up to the next one, its "### " subsections included.

    python3 readme_blocks.py README SECTION   prints the section's sh blocks
"""
import re
import sys


def sections(text):
    """{heading: [(language, block text), ...]} for every "## " heading."""
    result = {}
    current = None
    block = None
    for line in text.splitlines(keepends=True):
        if block is not None:
            if line.rstrip("\n") == "```":
                result[current].append(block)
                block = None
            else:
                block = (block[0], block[1] + line)
            continue
        fence = re.match(r"```(\S*)\s*$", line)
        if fence and current is not None:
            block = (fence.group(1), "")
        elif line.startswith("## "):
            current = line[3:].strip()
            result[current] = []
    if block is not None:
        raise ValueError("a code block in '%s' is not closed" % current)
    return result


def shell_blocks(text, heading):
    """The sh blocks of the section HEADING, in order."""
    found = sections(text)
    if heading not in found:
        raise KeyError("the README has no section '%s'" % heading)
    return [body for language, body in found[heading] if language == "sh"]


def blocks_under(text, heading):
    """Every fenced block, as (language, block text), below the heading
    HEADING of any level, up to the next heading of its level or higher."""
    level = None
    found = []
    block = None
    for line in text.splitlines(keepends=True):
        if block is not None:
            if line.rstrip("\n") == "```":
                if level is not None:
                    found.append(block)
                block = None
            else:
                block = (block[0], block[1] + line)
            continue
        fence = re.match(r"```(\S*)\s*$", line)
        title = re.match(r"(#{1,6}) (.*)$", line)
        if fence:
            block = (fence.group(1), "")
        elif title and level is not None and len(title.group(1)) <= level:
            break
        elif title and level is None and title.group(2).strip() == heading:
            level = len(title.group(1))
    if level is None:
        raise KeyError("the README has no heading '%s'" % heading)
    return found


def headings(text):
    """Every heading's text, of any level."""
    return [m.group(2).strip() for m in
            re.finditer(r"^(#{1,6}) (.*)$", text, re.MULTILINE)]


def anchor(heading):
    """The link target a Markdown renderer gives HEADING."""
    slug = heading.strip().lower()
    slug = re.sub(r"[^\w\- ]", "", slug)
    return slug.replace(" ", "-")


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as f:
        readme = f.read()
    sys.stdout.write("".join(shell_blocks(readme, sys.argv[2])))
