#!/usr/bin/python3
"""Turns the manual's Markdown source into Orvelle.pdf.

usage: assemble.py SOURCE_FOLDER FIGURE_FOLDER OUTPUT_PDF

The source folder holds manual.md, manual.css and screenshots.ini. Besides plain Markdown the
text may use four placeholders, each alone on its line:

    {{figure NAME}}       a measured plot (NAME.svg) with its caption (NAME.caption.html)
    {{include FILE}}      an HTML fragment from the figure folder, such as a measured table
    {{screenshot KEY}}    the picture screenshots.ini names under KEY, with its caption
    {{panel-callouts}}    the panel picture with numbered markers over its controls
    {{cover-picture}}     the panel picture alone, for the cover
"""
import configparser
import html
import re
import sys
from pathlib import Path
from urllib.parse import unquote

import markdown
from weasyprint import HTML, default_url_fetcher

REPO = Path(__file__).resolve().parents[2]

# The page names its pictures and fonts under two fixed addresses, which the fetcher below maps
# to the source tree and the figure folder: the PDF names its images by hashes of their
# addresses, and so nothing in it depends on where the tree or the build lies.
SOURCE_URL = "file:///orvelle-source/"
FIGURES_URL = "file:///orvelle-figures/"

# Numbered markers over the panel, at the centres of the controls in the editor's base units
# (933 x 283: the panel and its bottom bar).
PANEL_SIZE = (933.0, 283.0)
CALLOUTS = [
    (1, 89, 115), (2, 165, 120), (3, 262, 118), (4, 466, 96), (5, 465, 199),
    (6, 672, 119), (7, 777, 120), (8, 847, 120), (9, 87, 269), (10, 898, 268),
]


def screenshots(source):
    config = configparser.ConfigParser()
    config.read(source / "screenshots.ini")
    return config


def image_uri(path):
    """The address of a picture named by its path in the source tree."""
    if not (REPO / path).exists():
        sys.exit(f"assemble.py: the picture {REPO / path} does not exist")
    return SOURCE_URL + Path(path).as_posix()


def fetcher_for(figures):
    def fetch(url, *args, **kwargs):
        for fixed, folder in ((SOURCE_URL, REPO), (FIGURES_URL, figures)):
            if url.startswith(fixed):
                url = (folder / unquote(url[len(fixed):])).as_uri()
        return default_url_fetcher(url, *args, **kwargs)
    return fetch


def screenshot_html(config, key):
    section = config[key]
    return (f"<figure class='screenshot'><img src='{image_uri(section['image'])}' alt=''>"
            f"<figcaption>{html.escape(section['caption'])}</figcaption></figure>")


def callouts_html(config):
    section = config["panel"]
    markers = "".join(
        f"<span class='callout' style='left:{100 * x / PANEL_SIZE[0]:.2f}%;top:{100 * y / PANEL_SIZE[1]:.2f}%'>{n}</span>"
        for n, x, y in CALLOUTS)
    return (f"<figure class='screenshot panel'><div class='callouts'>"
            f"<img src='{image_uri(section['image'])}' alt=''>{markers}</div>"
            f"<figcaption>{html.escape(section['caption'])}</figcaption></figure>")


def figure_html(figures, name):
    caption = (figures / f"{name}.caption.html").read_text().strip()
    if not (figures / f"{name}.svg").exists():
        sys.exit(f"assemble.py: the figure {figures / name}.svg does not exist")
    return (f"<figure class='plot'><img src='{FIGURES_URL}{name}.svg' alt=''>"
            f"<figcaption>{caption}</figcaption></figure>")


def expand(text, figures, config):
    def replace(match):
        kind, argument = match.group(1), (match.group(2) or "").strip()
        if kind == "figure":
            return figure_html(figures, argument)
        if kind == "include":
            return (figures / argument).read_text()
        if kind == "screenshot":
            return screenshot_html(config, argument)
        if kind == "cover-picture":
            return f"<img class='cover-picture' src='{image_uri(config['panel']['image'])}' alt=''>"
        return callouts_html(config)
    return re.sub(r"^\{\{(figure|include|screenshot|panel-callouts|cover-picture)(?: ([^}]*))?\}\}$", replace, text, flags=re.M)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, figures, output = (Path(a).resolve() for a in sys.argv[1:4])
    config = screenshots(source)
    text = expand((source / "manual.md").read_text(), figures, config)
    body = markdown.markdown(text, extensions=["tables", "attr_list", "md_in_html", "toc", "fenced_code", "sane_lists"],
                             extension_configs={"toc": {"toc_depth": "2-3"}})
    fonts = SOURCE_URL + "resources/shared"
    page = f"""<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Orvelle User Manual</title>
<style>@font-face {{ font-family: "Manual Sans"; src: url("{fonts}/source_sans_pro.otf"); font-weight: normal; }}
@font-face {{ font-family: "Manual Sans"; src: url("{fonts}/font_bold.otf"); font-weight: bold; }}</style>
</head><body>{body}</body></html>"""
    output.parent.mkdir(parents=True, exist_ok=True)
    (output.with_suffix(".html")).write_text(page)
    HTML(string=page, base_url=str(source), url_fetcher=fetcher_for(figures)).write_pdf(
        str(output), stylesheets=[str(source / "manual.css")])
    print(f"manual written to {output}")


if __name__ == "__main__":
    main()
