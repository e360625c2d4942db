#!/usr/bin/env python3
"""Lists the functions longer than a limit (200 lines unless told) in the C++
files of the folders or files named, longest first:

    tools/long_functions.py factor/
    tools/long_functions.py --limit 150 discriminant/ host/regression_print.cpp

One line per function: path:line: name (n lines), n counted from the first
line of its signature to its closing brace.  The exit status is 1 when some
function is over the limit, 0 when none is (so that a folder can be checked
in a script).

The scan is lexical, not a compiler's: comments, strings and character
literals are skipped; a brace block at namespace or class scope whose head
ends in a parameter list (with its qualifiers, trailing return type or
constructor initializers) is a function; everything inside a function,
lambdas included, counts as the function's.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".cc", ".cxx", ".h", ".hpp", ".inc")
SCOPE_WORDS = re.compile(r"^(?:namespace|extern)\b")
CLASS_WORDS = re.compile(r"^(?:template\s*<.*>\s*)?(?:class|struct|union)\b", re.S)
ENUM_WORDS = re.compile(r"^(?:typedef\s+)?enum\b")
NAME_BEFORE_PAREN = re.compile(r"((?:[A-Za-z_]\w*\s*::\s*)*~?(?:operator\s*[^\w\s(]+|[A-Za-z_]\w*))\s*$")


def strip_code(text):
    """The text with comments, strings and character literals blanked (new
    lines kept, so that line numbers stay)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = ")" + m.group(1) + '"'
            j = text.find(end, i + m.end())
            j = n if j < 0 else j + len(end)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "#" and (i == 0 or text[i - 1] == "\n" or text[:i].rstrip(" \t").endswith("\n")):
            # A preprocessor line (with its continuations).
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    k = n
                    break
                if text[k - 1] == "\\":
                    j = k + 1
                    continue
                break
            out.append(re.sub(r"[^\n]", " ", text[i:k]))
            i = k
        else:
            out.append(c)
            i += 1
    return "".join(out)


def parameter_list(head):
    """(name, end) of the head's first top-level parameter list: the name
    before it and the index just past its closing parenthesis; None when
    there is none."""
    angle = 0
    for k, c in enumerate(head):
        if c == "<":
            angle += 1
        elif c == ">" and angle > 0:
            angle -= 1
        elif c == "(" and angle == 0:
            m = NAME_BEFORE_PAREN.search(head[:k])
            if not m:
                return None
            depth = 0
            for j in range(k, len(head)):
                if head[j] == "(":
                    depth += 1
                elif head[j] == ")":
                    depth -= 1
                    if depth == 0:
                        return re.sub(r"\s+", "", m.group(1)), j + 1
            return None
    return None


def classify(head):
    """What a brace opened after this head at namespace or class scope
    begins: "scope", "function", "init" (a brace of a constructor
    initializer) or "other"."""
    h = head.strip()
    if SCOPE_WORDS.match(h) or CLASS_WORDS.match(h):
        return "scope"
    if not h or ENUM_WORDS.match(h):
        return "other"
    found = parameter_list(h)
    if found is None:
        return "other"
    before, rest = h[: h.index("(")], h[found[1]:]
    # An initializer ("x = f(...) {", "T v = {") is no function.
    if re.search(r"(?<![=!<>])=(?!=)", before):
        return "other"
    # After ") : a(1), b" the brace is b's initializer; after ") : a{1}" or
    # ") const" it opens the body.
    if re.match(r"\s*:(?!:)", rest) and re.search(r"[\w>]\s*$", rest):
        return "init"
    return "function"


def scan(path):
    """(line, name, length) of every function in the file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        code = strip_code(f.read())
    starts = [0] + [k + 1 for k, c in enumerate(code) if c == "\n"]

    def line_of(index):
        lo, hi = 0, len(starts) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if starts[mid] <= index:
                lo = mid
            else:
                hi = mid - 1
        return lo + 1

    found = []
    # The open braces: (kind, first line, name); only a "scope" (namespace,
    # class) or the file itself holds functions.
    stack = []
    head_start = 0  # where the head of the next brace begins (after ; { })
    for k, c in enumerate(code):
        holds_functions = not stack or stack[-1][0] == "scope"
        if c == "{":
            kind = classify(code[head_start:k]) if holds_functions else "other"
            if kind == "init":
                stack.append(("init", 0, None))
                continue
            if kind == "function":
                head = code[head_start:k]
                first = head_start + len(head) - len(head.lstrip())
                stack.append(("function", line_of(first), parameter_list(head.strip())[0]))
            else:
                stack.append((kind, 0, None))
            head_start = k + 1
        elif c == "}":
            kind, first, name = stack.pop() if stack else ("other", 0, None)
            if kind == "function":
                found.append((first, name, line_of(k) - first + 1))
            if kind != "init":
                head_start = k + 1
        elif c == ";" and holds_functions:
            head_start = k + 1
    return found


def files_of(arg):
    if os.path.isdir(arg):
        for root, _, names in os.walk(arg):
            for n in sorted(names):
                if n.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(root, n)
    else:
        yield arg


def main():
    p = argparse.ArgumentParser(description="Functions longer than a limit, longest first.")
    p.add_argument("paths", nargs="+", help="folders or C++ files")
    p.add_argument("--limit", type=int, default=200, help="the longest length allowed (default 200)")
    a = p.parse_args()
    rows = []
    for arg in a.paths:
        for path in files_of(arg):
            for line, name, length in scan(path):
                if length > a.limit:
                    rows.append((length, path, line, name))
    rows.sort(key=lambda r: (-r[0], r[1], r[2]))
    for length, path, line, name in rows:
        print(f"{path}:{line}: {name} ({length} lines)")
    return 1 if rows else 0


if __name__ == "__main__":
    sys.exit(main())
