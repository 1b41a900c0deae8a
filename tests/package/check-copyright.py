#!/usr/bin/python3
"""Reads the package's copyright file as Debian's own parser does and holds it to the tree.

usage: check-copyright.py COPYRIGHT SOURCE_DIR JUCE_DIR EIGEN_DIR

Every Files: pattern must match a real file (paths under juce/ and eigen3/ in the JUCE and Eigen
trees the build compiles, the rest in the source tree); every licence named has its text; and
each embedded font falls under the font licence, not the program's.
"""
import fnmatch
import os
import sys

from debian import copyright


def real_files(root, pattern):
    """The files under root that a DEP-5 pattern matches ('*' and '?' also match '/')."""
    fixed = pattern.split("*")[0].split("?")[0]
    start = os.path.join(root, os.path.dirname(fixed))
    if not os.path.isdir(start):
        return
    for folder, subfolders, files in os.walk(start):
        subfolders[:] = [s for s in subfolders if not s.startswith(".") or s == ".deps"]
        for name in files:
            relative = os.path.relpath(os.path.join(folder, name), root)
            if fnmatch.fnmatchcase(relative, pattern):
                yield relative


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    path, source, juce, eigen = sys.argv[1:5]
    trees = {"juce/": juce, "eigen3/": eigen}
    with open(path, encoding="utf-8") as f:
        parsed = copyright.Copyright(f, strict=True)

    faults = []
    licences_with_text = {p.license.synopsis for p in parsed.all_license_paragraphs()}
    for paragraph in parsed.all_files_paragraphs():
        for pattern in paragraph.files:
            prefix = next((p for p in trees if pattern.startswith(p)), None)
            root, local = (trees[prefix], pattern[len(prefix):]) if prefix else (source, pattern)
            if next(real_files(root, local), None) is None:
                faults.append(f"Files: {pattern} matches no file in {root}")
        licence = paragraph.license
        if not licence.text:
            for name in licence.synopsis.replace(" or ", " and ").split(" and "):
                if name not in licences_with_text:
                    faults.append(f"License: {name} (for {' '.join(paragraph.files)}) has no text")

    for font in sorted(real_files(source, "resources/shared/*.[ot]tf")):
        found = parsed.find_files_paragraph(font)
        if found is None or found.license.synopsis != "OFL-1.1":
            faults.append(f"{font} is not under OFL-1.1 in the copyright file")

    for fault in faults:
        print("check-copyright: " + fault)
    if faults:
        sys.exit(1)
    print(f"check-copyright: {sum(1 for _ in parsed.all_files_paragraphs())} Files: paragraphs, every pattern matches")


if __name__ == "__main__":
    main()
